#include "dialog.h"

#include "config_state.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <X11/Xatom.h>
#include <array>
#include <iostream>

namespace kvcfg {
namespace {

constexpr char kCaption[] = "\"KORVANTH\" Config";
constexpr char kErrorCaption[] = "\"KORVANTH\" Config: error";

// The Japanese frame captions need a CJK font; the proportional IPA Gothic also suits the Latin
// captions. With Xft a leading space means "regular style" (without it the "I" of the name
// would be read as "italic").
constexpr Fl_Font kUiFont = FL_FREE_FONT;
constexpr char kUiFontName[] = " IPAPGothic";
constexpr Fl_Fontsize kUiFontSize = 12;

// The layout is kept in twips, 15 to a pixel; positions inside a frame are relative to it.
constexpr int kTwipsPerPixel = 15;
struct Twips {
    int x, y, w, h;
};
constexpr Twips kWindow{0, 0, 3450, 2265};
constexpr Twips kLevelFrame{60, 60, 3315, 735};
constexpr std::array<Twips, kLevelCount> kLevelOptions{
    {{240, 300, 1035, 255}, {1140, 300, 1095, 255}, {2280, 300, 975, 255}}};
constexpr std::array<const char*, kLevelCount> kLevelCaptions{"EASY", "NORMAL", "HARD"};
constexpr Twips kSoundFrame{60, 900, 3315, 675};
constexpr std::array<Twips, 2> kSoundChecks{{{660, 240, 615, 315}, {2040, 240, 735, 315}}};
constexpr std::array<const char*, 2> kSoundCaptions{"SE", "BGM"};
constexpr std::array<Twips, 2> kCommands{{{300, 1680, 1335, 495}, {1800, 1680, 1335, 495}}};
constexpr std::array<const char*, 2> kCommandCaptions{"OK", "Cancel"};

constexpr int Px(int twips) {
    return twips / kTwipsPerPixel;
}

// A frame drawn like a Windows group box: an etched outline whose top edge is broken by the
// caption at its top-left corner.
class GroupBox : public Fl_Group {
  public:
    GroupBox(const Twips& r, const char* caption)
        : Fl_Group(Px(r.x), Px(r.y), Px(r.w), Px(r.h), caption) {
        box(FL_NO_BOX);
        // Inside, so that the window does not draw the caption a second time outside the frame.
        align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT);
        labelfont(kUiFont);
        labelsize(kUiFontSize);
    }

  protected:
    void draw() override {
        Fl_Widget* const* children = array();
        if (!(damage() & ~FL_DAMAGE_CHILD)) {
            for (int i = 0; i < this->children(); ++i)
                update_child(*children[i]);
            return;
        }
        fl_font(labelfont(), labelsize());
        int textW = 0, textH = 0;
        fl_measure(label(), textW, textH, 0);
        const int lineY = y() + textH / 2;
        fl_color(color());
        fl_rectf(x(), y(), w(), h());
        fl_draw_box(FL_ENGRAVED_FRAME, x(), lineY, w(), h() - (lineY - y()), color());
        const int textX = x() + 8;
        fl_color(color());
        fl_rectf(textX - 2, y(), textW + 4, textH);
        fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
        fl_draw(label(), textX, y(), textW, textH, FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        for (int i = 0; i < this->children(); ++i)
            draw_child(*children[i]);
    }
};

template <class Widget>
Widget* MakeWidget(const Twips& r, const Fl_Group* frame, const char* caption) {
    const int originX = frame ? frame->x() : 0;
    const int originY = frame ? frame->y() : 0;
    auto* widget = new Widget(originX + Px(r.x), originY + Px(r.y), Px(r.w), Px(r.h), caption);
    widget->labelfont(kUiFont);
    widget->labelsize(kUiFontSize);
    return widget;
}

// A small ship on a dark field, drawn in code so that no picture file is needed.
Fl_RGB_Image* MakeIcon() {
    constexpr int kSize = 32;
    static std::array<unsigned char, kSize * kSize * 4> pixels{};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            unsigned char* p = &pixels[(y * kSize + x) * 4];
            const int dx = x >= 16 ? x - 16 : 15 - x; // symmetric about the middle
            const bool body = y >= 3 && y <= 27 && dx <= 1 + (y - 3) / 6;
            const bool wings = y >= 13 && y <= 24 && dx <= y - 11;
            const bool cockpit = y >= 9 && y <= 13 && dx == 0;
            if (cockpit) {
                p[0] = 255, p[1] = 220, p[2] = 80;
            } else if (body || wings) {
                p[0] = 90, p[1] = 200, p[2] = 255;
            } else {
                p[0] = 10, p[1] = 16, p[2] = 40;
            }
            p[3] = 255;
        }
    }
    static Fl_RGB_Image icon(pixels.data(), kSize, kSize, 4);
    return &icon;
}

// Asks the window manager for a close box only: no minimise or maximise button. Window
// managers that ignore these hints still see a window of fixed size.
void RequestCloseOnlyBorder(Fl_Window* window) {
    struct MotifHints {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    };
    constexpr unsigned long kHasFunctions = 1, kHasDecorations = 2;
    constexpr unsigned long kFuncMove = 4, kFuncClose = 32;
    constexpr unsigned long kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16;
    MotifHints hints{kHasFunctions | kHasDecorations, kFuncMove | kFuncClose,
                     kDecorBorder | kDecorTitle | kDecorMenu, 0, 0};
    const Atom atom = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, fl_xid(window), atom, atom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
    XFlush(fl_display);
}

struct Dialog {
    ConfigState& state;
    Fl_Double_Window* window = nullptr;
    std::array<Fl_Round_Button*, kLevelCount> levels{};
    std::array<Fl_Check_Button*, 2> sounds{};
    std::array<Fl_Button*, 2> commands{};
    int exitCode = 0;

    void Build();
    void OnLevel(Fl_Widget* widget);
    void OnCommand(Fl_Widget* widget);
};

void Dialog::Build() {
    window = new Fl_Double_Window(Px(kWindow.w), Px(kWindow.h), kCaption);
    // Close box and Escape (FLTK's default closes on it) both leave without saving.
    window->callback([](Fl_Widget* w, void*) { w->hide(); });

    auto* levelFrame = new GroupBox(kLevelFrame, "難易度");
    for (int i = 0; i < kLevelCount; ++i) {
        levels[i] = MakeWidget<Fl_Round_Button>(kLevelOptions[i], levelFrame, kLevelCaptions[i]);
        levels[i]->type(FL_RADIO_BUTTON);
        levels[i]->when(FL_WHEN_RELEASE_ALWAYS);
        levels[i]->callback([](Fl_Widget* w, void* d) { static_cast<Dialog*>(d)->OnLevel(w); },
                            this);
    }
    levelFrame->end();

    auto* soundFrame = new GroupBox(kSoundFrame, "音響");
    for (std::size_t i = 0; i < sounds.size(); ++i)
        sounds[i] = MakeWidget<Fl_Check_Button>(kSoundChecks[i], soundFrame, kSoundCaptions[i]);
    soundFrame->end();

    for (std::size_t i = 0; i < commands.size(); ++i) {
        commands[i] = MakeWidget<Fl_Button>(kCommands[i], nullptr, kCommandCaptions[i]);
        commands[i]->callback([](Fl_Widget* w, void* d) { static_cast<Dialog*>(d)->OnCommand(w); },
                              this);
    }
    window->end();

    const int selected = state.SelectedOption();
    for (int i = 0; i < kLevelCount; ++i)
        levels[i]->value(i == selected);
    sounds[0]->value(state.SoundEffectsChecked());
    sounds[1]->value(state.MusicChecked());

    int screenX, screenY, screenW, screenH;
    Fl::screen_work_area(screenX, screenY, screenW, screenH, 0);
    window->position(screenX + (screenW - window->w()) / 2, screenY + (screenH - window->h()) / 2);
    window->size_range(window->w(), window->h(), window->w(), window->h());
    window->icon(MakeIcon());
}

void Dialog::OnLevel(Fl_Widget* widget) {
    for (int i = 0; i < kLevelCount; ++i)
        if (levels[i] == widget) state.ClickLevel(i);
}

void Dialog::OnCommand(Fl_Widget* widget) {
    const Command command = widget == commands[0] ? Command::Ok : Command::Cancel;
    const FileResult result = state.Press(command, sounds[0]->value(), sounds[1]->value());
    if (!result.ok) {
        ShowError(result.message);
        exitCode = 1;
    }
    window->hide();
}

} // namespace

void SetUpDialogFont() {
    Fl::set_font(kUiFont, kUiFontName);
}

void ShowError(const std::string& message) {
    std::cerr << "kv_cfg: " << message << '\n';
    fl_message_title(kErrorCaption);
    fl_message_font(kUiFont, kUiFontSize);
    fl_alert("%s", message.c_str());
}

int RunConfigDialog(ConfigState& state) {
    Dialog dialog{state};
    dialog.Build();
    dialog.window->show();
    RequestCloseOnlyBorder(dialog.window);
    Fl::run();
    delete dialog.window;
    return dialog.exitCode;
}

} // namespace kvcfg
