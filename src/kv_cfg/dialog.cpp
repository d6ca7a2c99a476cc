/*
 * Builds and runs the FLTK settings window, which has three tabbed pages: the config.dat settings
 * backed by ConfigState, a controls page that edits key and pad bindings through PlayerFiles, and
 * a display and volume page. RunConfigDialog builds the widgets, fills them from the two state
 * objects, shows the window and runs the event loop until a command or the close box hides it.
 * While the global Capturing points at the dialog, a process-wide event dispatcher sends raw key
 * presses to the row waiting for a key. OK refuses to save while bindings clash; otherwise it
 * copies the display widgets into PlayerFiles and writes config.dat first, then the player files.
 * Any failure is shown and makes the exit code 1.
 */
#include "dialog.h"

#include "config_state.h"
#include "player_files.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hor_Value_Slider.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Tabs.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <X11/Xatom.h>
#include <algorithm>
#include <array>
#include <deque>
#include <iostream>
#include <string>
#include <vector>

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
// A rectangle in twips. x and y are relative to the page origin or the enclosing frame; w and h
// give its size.
struct Twips {
    int x, y, w, h;
};
// The window holds three pages: the settings of config.dat laid out as they always were (at
// kPageOrigin), the controls and the display and volume.
constexpr int kWindowW = 600, kWindowH = 470;
constexpr int kPageOrigin = 40; // the settings page's frames, below the tabs
constexpr int kTabsH = 415;     // the tabs and their pages
constexpr int kPageTop = 35;    // the first line of a page's content
// At 15 twips to a pixel, this frame is 221 x 49 pixels and sits 4 pixels right of and below
// kPageOrigin.
constexpr Twips kLevelFrame{60, 60, 3315, 735};
constexpr std::array<Twips, kLevelCount> kLevelOptions{
    {{240, 300, 1035, 255}, {1140, 300, 1095, 255}, {2280, 300, 975, 255}}};
constexpr std::array<const char*, kLevelCount> kLevelCaptions{"EASY", "NORMAL", "HARD"};
constexpr Twips kSoundFrame{60, 900, 3315, 675};
constexpr std::array<Twips, 2> kSoundChecks{{{660, 240, 615, 315}, {2040, 240, 735, 315}}};
constexpr std::array<const char*, 2> kSoundCaptions{"SE", "BGM"};
// OK and Cancel keep their size, at the foot of the window, for all three pages.
constexpr std::array<Twips, 2> kCommands{{{6000, 6450, 1335, 495}, {7500, 6450, 1335, 495}}};
constexpr std::array<const char*, 2> kCommandCaptions{"OK", "Cancel"};

// Integer division truncates: 1095 twips give 73 pixels and 1035 give 69.
constexpr int Px(int twips) {
    return twips / kTwipsPerPixel;
}

// A frame drawn like a Windows group box: an etched outline whose top edge is broken by the
// caption at its top-left corner.
class GroupBox : public Fl_Group {
  public:
    // dx and dy move the twip rectangle to a pixel origin. Widgets created before this group's
    // end() become its children, and MakeWidget places them relative to the frame.
    GroupBox(const Twips& r, const char* caption, int dx, int dy)
        : Fl_Group(dx + Px(r.x), dy + Px(r.y), Px(r.w), Px(r.h), caption) {
        box(FL_NO_BOX);
        // Inside, so that the window does not draw the caption a second time outside the frame.
        align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT);
        labelfont(kUiFont);
        labelsize(kUiFontSize);
    }

  protected:
    void draw() override {
        Fl_Widget* const* children = array();
        // When only children are damaged, only they are refreshed and the frame's own pixels stay
        // as drawn.
        if (!(damage() & ~FL_DAMAGE_CHILD)) {
            for (int i = 0; i < this->children(); ++i)
                update_child(*children[i]);
            return;
        }
        fl_font(labelfont(), labelsize());
        int textW = 0, textH = 0;
        fl_measure(label(), textW, textH, 0);
        // The outline's top edge runs through the middle of the caption's height.
        const int lineY = y() + textH / 2;
        fl_color(color());
        fl_rectf(x(), y(), w(), h());
        fl_draw_box(FL_ENGRAVED_FRAME, x(), lineY, w(), h() - (lineY - y()), color());
        const int textX = x() + 8;
        fl_color(color());
        // Painting background 2 pixels beyond the text on each side cuts the gap in the etched
        // line that the caption sits in.
        fl_rectf(textX - 2, y(), textW + 4, textH);
        fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
        fl_draw(label(), textX, y(), textW, textH, FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        for (int i = 0; i < this->children(); ++i)
            draw_child(*children[i]);
    }
};

// Places a widget at the twip rectangle, offset by the frame's pixel position (or by the window
// origin when frame is null), in the dialog font. FLTK adds it to whichever group is still open.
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
    // Both the pixel array and the image are static, so the returned pointer stays valid after the
    // call. The pixels are recomputed on every call.
    static std::array<unsigned char, kSize * kSize * 4> pixels{};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            unsigned char* p = &pixels[(y * kSize + x) * 4];
            // Columns 15 and 16 both give dx = 0, and columns 0 and 31 both give 15.
            const int dx = x >= 16 ? x - 16 : 15 - x; // symmetric about the middle
            // The body widens by one column every six rows: at y = 3 it allows dx <= 1, and at y =
            // 27 it allows dx <= 5.
            const bool body = y >= 3 && y <= 27 && dx <= 1 + (y - 3) / 6;
            // The wings grow by one column per row, from dx <= 2 at y = 13 to dx <= 13 at y = 24.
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
    // The five fields of the _MOTIF_WM_HINTS property. With format 32, Xlib takes each item as a
    // long, which is why the fields are long-sized.
    struct MotifHints {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    };
    constexpr unsigned long kHasFunctions = 1, kHasDecorations = 2;
    constexpr unsigned long kFuncMove = 4, kFuncClose = 32;
    constexpr unsigned long kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16;
    // The functions allow only moving and closing. The decorations keep the border, the title and
    // the window menu, but no minimise or maximise buttons.
    MotifHints hints{kHasFunctions | kHasDecorations, kFuncMove | kFuncClose,
                     kDecorBorder | kDecorTitle | kDecorMenu, 0, 0};
    const Atom atom = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    // Needs the X window to exist, so RunConfigDialog calls it after show().
    XChangeProperty(fl_display, fl_xid(window), atom, atom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
    XFlush(fl_display);
}

// One row of the controls page.
struct ControlRow {
    Fl_Box* name = nullptr;
    Fl_Box* keys = nullptr;
    Fl_Button* set = nullptr;
    Fl_Button* clear = nullptr;
    Fl_Choice* pad = nullptr;
};

struct Dialog;
// Set while a row waits for a key, and cleared on every path that ends the wait. DispatchEvent and
// the window's close callback read it.
Dialog* Capturing = nullptr; // the dialog whose row waits for a key

// Holds references to the two state objects, which outlive it. Its widget pointers are owned by
// the window and are deleted with it.
struct Dialog {
    ConfigState& state;
    PlayerFiles& files;
    Fl_Double_Window* window = nullptr;
    std::array<Fl_Round_Button*, kLevelCount> levels{};
    std::array<Fl_Check_Button*, 2> sounds{};
    std::array<Fl_Button*, 2> commands{};
    std::array<ControlRow, kvsdl::kActionCount> rows{};
    Fl_Box* conflicts = nullptr;
    Fl_Choice* windowScale = nullptr;
    Fl_Choice* fill = nullptr;
    Fl_Hor_Value_Slider* musicVolume = nullptr;
    Fl_Check_Button* hitBox = nullptr;
    Fl_Hor_Value_Slider* effectsVolume = nullptr;
    Fl_Choice* hudCounters = nullptr;
    std::deque<std::string> labels{}; // texts the widgets point at (a deque never moves them)
    // -1 when no row waits for a key, otherwise that row's index; it is kept in step with
    // Capturing.
    int captureRow = -1;
    // Set to 1 after a failed save and returned by RunConfigDialog.
    int exitCode = 0;

    void Build();
    void BuildControlsPage(int x, int y, int w, int h);
    void BuildDisplayPage(int x, int y, int w, int h);
    void ShowControls();
    void OnLevel(Fl_Widget* widget);
    void OnCommand(Fl_Widget* widget);
    void OnRowButton(Fl_Widget* widget);
    void OnPadChoice(Fl_Widget* widget);
    bool OnCapturedKey(unsigned keycode);
};

// The controls page's capture sees every key first, Escape and Enter included, before any
// widget or the window's shortcuts do.
int DispatchEvent(int event, Fl_Window* window) {
    // Uses the X event's hardware keycode rather than FLTK's key symbol; OnCapturedKey maps it to
    // a scancode.
    if (Capturing && (event == FL_KEYDOWN || event == FL_SHORTCUT) && fl_xevent &&
        fl_xevent->type == KeyPress) {
        Capturing->OnCapturedKey(fl_xevent->xkey.keycode);
        return 1;
    }
    // The release of a captured key is swallowed as well, so no widget sees it.
    if (Capturing && event == FL_KEYUP) return 1;
    return Fl::handle_(event, window);
}

// Every page covers the same rectangle inside the Fl_Tabs, and its label becomes the tab's
// caption. Widgets created until the page's end() belong to it.
Fl_Group* MakePage(int x, int y, int w, int h, const char* label, const char* tooltip) {
    auto* page = new Fl_Group(x, y, w, h, label);
    page->labelfont(kUiFont);
    page->labelsize(kUiFontSize);
    page->tooltip(tooltip);
    return page;
}

void Dialog::Build() {
    window = new Fl_Double_Window(kWindowW, kWindowH, kCaption);
    // Close box and Escape (FLTK's default closes on it) both leave without saving.
    window->callback([](Fl_Widget* w, void*) {
        // While a row waits for a key, the close box does nothing as well.
        if (!Capturing) w->hide();
    });
    // This dispatcher is installed for the whole process, and RunConfigDialog removes it after the
    // loop.
    Fl::event_dispatch(DispatchEvent);

    auto* tabs = new Fl_Tabs(5, 5, kWindowW - 10, kTabsH);
    tabs->labelfont(kUiFont);
    // Pages start below the 25-pixel strip of tabs.
    const int pageY = 5 + 25, pageH = kTabsH - 25;
    auto* settingsPage = MakePage(5, pageY, kWindowW - 10, pageH, "設定 Settings",
                                  "Settings: difficulty, sound effects and music (config.dat)");
    auto* levelFrame = new GroupBox(kLevelFrame, "難易度", kPageOrigin, kPageOrigin);
    levelFrame->tooltip("Difficulty");
    for (int i = 0; i < kLevelCount; ++i) {
        levels[i] = MakeWidget<Fl_Round_Button>(kLevelOptions[i], levelFrame, kLevelCaptions[i]);
        levels[i]->type(FL_RADIO_BUTTON);
        // Calls back on every release, even when the button was already on.
        levels[i]->when(FL_WHEN_RELEASE_ALWAYS);
        levels[i]->callback([](Fl_Widget* w, void* d) { static_cast<Dialog*>(d)->OnLevel(w); },
                            this);
    }
    levelFrame->end();

    auto* soundFrame = new GroupBox(kSoundFrame, "音響", kPageOrigin, kPageOrigin);
    soundFrame->tooltip("Sound: SE = sound effects, BGM = music");
    constexpr std::array<const char*, 2> kSoundTips{"Sound effects on or off", "Music on or off"};
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        sounds[i] = MakeWidget<Fl_Check_Button>(kSoundChecks[i], soundFrame, kSoundCaptions[i]);
        sounds[i]->tooltip(kSoundTips[i]);
    }
    soundFrame->end();
    settingsPage->end();

    auto* controlsPage = MakePage(5, pageY, kWindowW - 10, pageH, "操作 Controls",
                                  "Controls: the keys and pad buttons of the game (controls.ini)");
    BuildControlsPage(5, pageY, kWindowW - 10, pageH);
    controlsPage->end();

    auto* displayPage = MakePage(5, pageY, kWindowW - 10, pageH, "画面・音量 Display",
                                 "Display and volume (display.ini)");
    BuildDisplayPage(5, pageY, kWindowW - 10, pageH);
    displayPage->end();
    tabs->end();

    // Created after tabs->end(), so the buttons belong to the window and stay visible on every
    // page.
    for (std::size_t i = 0; i < commands.size(); ++i) {
        commands[i] = MakeWidget<Fl_Button>(kCommands[i], nullptr, kCommandCaptions[i]);
        commands[i]->callback([](Fl_Widget* w, void* d) { static_cast<Dialog*>(d)->OnCommand(w); },
                              this);
    }
    window->end();

    // A file level outside 0..2 gives -1, which leaves all three buttons off.
    const int selected = state.SelectedOption();
    for (int i = 0; i < kLevelCount; ++i)
        levels[i]->value(i == selected);
    sounds[0]->value(state.SoundEffectsChecked());
    sounds[1]->value(state.MusicChecked());

    int screenX, screenY, screenW, screenH;
    // Centres the window on screen 0's work area. Equal minimum and maximum sizes keep it from
    // being resized.
    Fl::screen_work_area(screenX, screenY, screenW, screenH, 0);
    window->position(screenX + (screenW - window->w()) / 2, screenY + (screenH - window->h()) / 2);
    window->size_range(window->w(), window->h(), window->w(), window->h());
    window->icon(MakeIcon());
}

void Dialog::BuildControlsPage(int x, int y, int w, int h) {
    // kPageTop - 25 puts the headers 10 pixels below the page's top.
    const int top = y + kPageTop - 25;
    auto header = [&](int hx, int hw, const char* text) {
        auto* box = new Fl_Box(hx, top, hw, 18, text);
        box->labelfont(kUiFont);
        box->labelsize(kUiFontSize);
        box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    };
    header(x + 8, 170, "Action");
    header(x + 182, 170, "Keys (\"Set\" then press a key)");
    header(x + 455, 120, "Pad button");
    constexpr int kRowH = 22;
    // The last 30 pixels of the page hold the conflicts line and Restore defaults.
    const int bottom = y + h - 30;
    // More rows than the page holds (the replay theatre's keys follow the game's): they scroll.
    auto* list = new Fl_Scroll(x, top + 20, w, bottom - 4 - (top + 20));
    list->type(Fl_Scroll::VERTICAL_ALWAYS);
    list->box(FL_NO_BOX);
    for (int a = 0; a < kvsdl::kActionCount; ++a) {
        const kvsdl::ActionInfo& action = kvsdl::Actions()[static_cast<size_t>(a)];
        ControlRow& row = rows[static_cast<size_t>(a)];
        // Rows are laid out at absolute y positions, and Fl_Scroll shows the part inside its box.
        // With kRowH = 22, row 3 starts 66 pixels below the list's top.
        const int ry = top + 20 + a * kRowH;
        row.name = new Fl_Box(x + 8, ry, 170, kRowH - 2, action.english);
        row.name->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        row.name->labelfont(kUiFont);
        row.name->labelsize(kUiFontSize);
        labels.push_back(std::string("controls.ini: ") + action.name);
        row.keys = new Fl_Box(FL_DOWN_BOX, x + 182, ry, 170, kRowH - 2, nullptr);
        row.keys->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        row.keys->labelfont(kUiFont);
        row.keys->labelsize(kUiFontSize);
        row.set = new Fl_Button(x + 356, ry, 46, kRowH - 2, "Set");
        row.set->tooltip("Press this, then the key for this action");
        row.clear = new Fl_Button(x + 404, ry, 46, kRowH - 2, "Clear");
        row.clear->tooltip("No key for this action");
        for (Fl_Button* b : {row.set, row.clear}) {
            b->labelfont(kUiFont);
            b->labelsize(kUiFontSize);
            b->callback([](Fl_Widget* w, void* d) { static_cast<Dialog*>(d)->OnRowButton(w); },
                        this);
        }
        row.pad = new Fl_Choice(x + 455, ry, 110, kRowH - 2);
        row.pad->textfont(kUiFont);
        row.pad->textsize(kUiFontSize);
        // Item 0 is "-" for no button, so item i + 1 is SDL button i. OnPadChoice and ShowControls
        // depend on this offset.
        row.pad->add("-");
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            row.pad->add(kvsdl::ButtonName(static_cast<SDL_GameControllerButton>(b)).c_str());
        row.pad->callback([](Fl_Widget* w, void* d) { static_cast<Dialog*>(d)->OnPadChoice(w); },
                          this);
        if (action.padRole == kvsdl::PadRole::NoButton) row.pad->deactivate();
    }
    list->end();
    // labels[a] is the a-th text pushed in the loop above, because this page is built before the
    // display page adds its own texts.
    for (int a = 0; a < kvsdl::kActionCount; ++a)
        rows[static_cast<size_t>(a)].name->tooltip(labels[static_cast<size_t>(a)].c_str());
    // Shows the shared bindings in red, or the reason SetKey refused a key.
    conflicts = new Fl_Box(x + 8, bottom, 440, 24);
    conflicts->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    conflicts->labelfont(kUiFont);
    conflicts->labelsize(kUiFontSize);
    conflicts->labelcolor(FL_RED);
    auto* restore = new Fl_Button(x + 455, bottom, 125, 24, "Restore defaults");
    restore->labelfont(kUiFont);
    restore->labelsize(kUiFontSize);
    restore->callback(
        [](Fl_Widget*, void* d) {
            // Restores the default bindings, ends any key capture and redraws every row from the
            // new bindings.
            auto* dialog = static_cast<Dialog*>(d);
            dialog->files.RestoreDefaults();
            dialog->captureRow = -1;
            Capturing = nullptr;
            dialog->ShowControls();
        },
        this);
}

void Dialog::BuildDisplayPage(int x, int y, int, int) {
    const int left = x + 180;
    auto label = [](Fl_Widget* w, const char* tip) {
        w->labelfont(kUiFont);
        w->labelsize(kUiFontSize);
        // An Fl_Choice also needs the font of its items, not just of its caption.
        if (auto* choice = dynamic_cast<Fl_Choice*>(w)) {
            choice->textfont(kUiFont);
            choice->textsize(kUiFontSize);
        }
        // The caption sits left of the widget, in the 180-pixel margin.
        w->align(FL_ALIGN_LEFT);
        w->tooltip(tip);
    };
    windowScale = new Fl_Choice(left, y + 20, 200, 24, "Window size");
    windowScale->add("auto (largest that fits)");
    // Item 0 is auto and item s is scale s, so item 2 reads "2x (1280 x 960)". The deque keeps
    // each text at a fixed address for the menu.
    for (int scale = 1; scale <= kvsdl::kMaxWindowScale; ++scale) {
        labels.push_back(std::to_string(scale) + "x (" + std::to_string(640 * scale) + " x " +
                         std::to_string(480 * scale) + ")");
        windowScale->add(labels.back().c_str());
    }
    label(windowScale, "The window's whole multiple of 640 x 480 (kept only when it fits)");
    fill = new Fl_Choice(left, y + 55, 200, 24, "Full screen");
    fill->add("whole multiple, centred");
    fill->add("smooth fill");
    label(fill, "Full screen: the largest whole multiple on black, or filled smoothly");
    musicVolume = new Fl_Hor_Value_Slider(left, y + 100, 300, 24, "Music volume (%)");
    effectsVolume = new Fl_Hor_Value_Slider(left, y + 135, 300, 24, "Sound effects volume (%)");
    for (Fl_Hor_Value_Slider* slider : {musicVolume, effectsVolume}) {
        slider->bounds(0, 100);
        slider->step(1);
        label(slider, "0 to 100 %, on top of the game's own mix; SE and BGM of the settings "
                      "page still turn each off");
    }
    hudCounters = new Fl_Choice(left, y + 180, 200, 24, "HUD counters");
    hudCounters->add("shown");
    hudCounters->add("hidden (plainer picture)");
    label(hudCounters, "The random seed, fps and frame count the HUD draws in play (display.ini: "
                       "hud_counters)");
    hitBox = new Fl_Check_Button(left, y + 215, 300, 24, "Show the ship's hit box");
    hitBox->labelfont(kUiFont);
    hitBox->labelsize(kUiFontSize);
    hitBox->tooltip("The point where the ship can be hit, drawn over everything (K in the game)");
    const kvsdl::DisplaySettings& d = files.Display();
    // Item 0 is "shown", so true maps to 0; OnCommand maps it back the same way.
    hudCounters->value(d.hudCounters ? 0 : 1);
    // The stored scale is the item index itself (0 for auto). A larger value shows the largest
    // scale, and OK then saves that index.
    windowScale->value(std::min(d.windowScale, kvsdl::kMaxWindowScale));
    fill->value(d.smoothFill ? 1 : 0);
    musicVolume->value(d.musicVolume);
    effectsVolume->value(d.effectsVolume);
    hitBox->value(d.hitBox ? 1 : 0);
}

void Dialog::ShowControls() {
    // Recomputes every row from PlayerFiles, so each change only has to call this afterwards.
    const PlayerFiles::Clashes clashing = files.ClashingFields();
    for (int a = 0; a < kvsdl::kActionCount; ++a) {
        ControlRow& row = rows[static_cast<size_t>(a)];
        // copy_label is needed because KeysText returns a temporary string.
        row.keys->copy_label(a == captureRow ? "press a key..." : files.KeysText(a).c_str());
        // A key or pad button shared with another row: that field turns red until it is not.
        const bool redKeys = clashing.keys[static_cast<size_t>(a)];
        const bool redPad = clashing.pad[static_cast<size_t>(a)];
        row.keys->color(redKeys ? FL_RED : FL_BACKGROUND2_COLOR);
        row.keys->labelcolor(redKeys ? FL_WHITE : FL_FOREGROUND_COLOR);
        row.pad->color(redPad ? FL_RED : FL_BACKGROUND2_COLOR);
        const auto& buttons = files.Controls().buttons[static_cast<size_t>(a)];
        // Shows the first bound button, or "-" when there is none: button 0 shows as item 1.
        row.pad->value(buttons.empty() ? 0 : static_cast<int>(buttons.front()) + 1);
    }
    std::string text;
    for (const std::string& c : files.Conflicts())
        text += (text.empty() ? "Shared: " : "; ") + c;
    conflicts->copy_label(text.c_str());
    window->redraw();
}

void Dialog::OnRowButton(Fl_Widget* widget) {
    // Clear ends any capture. Set toggles capture on its own row, which moves a capture away from
    // any other row.
    for (int a = 0; a < kvsdl::kActionCount; ++a) {
        ControlRow& row = rows[static_cast<size_t>(a)];
        if (widget == row.clear) {
            files.ClearKeys(a);
            captureRow = -1;
        } else if (widget == row.set) {
            // A second press of Set leaves the keys as they were.
            captureRow = captureRow == a ? -1 : a;
        }
    }
    Capturing = captureRow >= 0 ? this : nullptr;
    ShowControls();
}

void Dialog::OnPadChoice(Fl_Widget* widget) {
    for (int a = 0; a < kvsdl::kActionCount; ++a) {
        Fl_Choice* choice = rows[static_cast<size_t>(a)].pad;
        if (widget != choice) continue;
        const int item = choice->value();
        // Item 0 ("-"), or no selection (-1), clears the button; item k sets button k - 1.
        files.SetPadButton(a, item <= 0 ? SDL_CONTROLLER_BUTTON_INVALID
                                        : static_cast<SDL_GameControllerButton>(item - 1));
    }
    ShowControls();
}

bool Dialog::OnCapturedKey(unsigned keycode) {
    std::string why;
    // When SetKey refuses a key, the capture stays on and the reason replaces the conflicts line
    // until the next ShowControls.
    if (captureRow >= 0 && !files.SetKey(captureRow, ScancodeOfX11Keycode(keycode), &why)) {
        conflicts->copy_label(why.c_str());
        window->redraw();
        return false;
    }
    captureRow = -1;
    Capturing = nullptr;
    ShowControls();
    return true;
}

void Dialog::OnLevel(Fl_Widget* widget) {
    for (int i = 0; i < kLevelCount; ++i)
        if (levels[i] == widget) state.ClickLevel(i);
}

void Dialog::OnCommand(Fl_Widget* widget) {
    // Any widget other than OK, the first command button, counts as Cancel.
    const Command command = widget == commands[0] ? Command::Ok : Command::Cancel;
    // Capture ends before any alert, so the alert gets its keys.
    Capturing = nullptr;
    captureRow = -1;
    if (command == Command::Ok) {
        const std::vector<std::string> shared = files.Conflicts();
        // OK with shared bindings only alerts and keeps the window open; nothing is written.
        if (!shared.empty()) {
            std::string text = "Two actions share a key or pad button:";
            for (const std::string& c : shared)
                text += "\n  " + c;
            text += "\nGive each its own on the Controls page, then OK.";
            fl_message_title(kErrorCaption);
            fl_message_font(kUiFont, kUiFontSize);
            fl_alert("%s", text.c_str());
            ShowControls();
            return;
        }
        kvsdl::DisplaySettings& d = files.Display();
        // The display widgets reach PlayerFiles only on OK, and Save below writes them.
        d.windowScale = windowScale->value();
        d.smoothFill = fill->value() == 1;
        d.musicVolume = static_cast<int>(musicVolume->value());
        d.effectsVolume = static_cast<int>(effectsVolume->value());
        d.hudCounters = hudCounters->value() == 0;
        d.hitBox = hitBox->value() != 0;
    }
    // Press writes config.dat only on OK. The player files are saved only after it succeeds, so a
    // failed config.dat write skips them.
    FileResult result = state.Press(command, sounds[0]->value(), sounds[1]->value());
    if (result.ok && command == Command::Ok) result = files.Save();
    if (!result.ok) {
        ShowError(result.message);
        exitCode = 1;
    }
    // Hiding the only window lets Fl::run return in RunConfigDialog.
    window->hide();
}

} // namespace

void SetUpDialogFont() {
    // Must run before the dialog is built, so the widgets' font number is bound to the named font.
    Fl::set_font(kUiFont, kUiFontName);
}

void ShowError(const std::string& message) {
    // Also written to stderr, so the message remains after the alert is closed.
    std::cerr << "kv_cfg: " << message << '\n';
    fl_message_title(kErrorCaption);
    fl_message_font(kUiFont, kUiFontSize);
    fl_alert("%s", message.c_str());
}

int RunConfigDialog(ConfigState& state, PlayerFiles& files) {
    // The dialog lives on this stack frame, and its address goes to the callbacks and to
    // Capturing; both are valid until Fl::run returns.
    Dialog dialog{state, files};
    dialog.Build();
    // Fills the controls page before the window first appears.
    dialog.ShowControls();
    dialog.window->show();
    RequestCloseOnlyBorder(dialog.window);
    Fl::run();
    // Clears the global and removes the dispatcher, so later FLTK use is not routed to a dialog
    // that no longer exists. Deleting the window deletes all its widgets.
    Capturing = nullptr;
    Fl::event_dispatch(nullptr);
    delete dialog.window;
    return dialog.exitCode;
}

} // namespace kvcfg
