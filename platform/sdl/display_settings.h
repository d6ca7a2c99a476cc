#pragma once
// The player's own display and music choices, kept in a small text file beside config.dat (whose
// format belongs to the game and never changes). Lines are `key = value`; lines starting with
// `#` or `;` are comments. A missing or damaged file, an unknown key or a bad value falls back to
// the default.
#include <string>

namespace kvsdl {

struct DisplaySettings {
    // The window's whole multiple of 640 x 480; 0 picks the largest that fits the desktop.
    int windowScale = 0;
    // Full screen: false shows the largest whole multiple centred on black; true fills the
    // screen smoothly, keeping the aspect ratio.
    bool smoothFill = false;
    // The General MIDI soundfont the music plays with.
    std::string soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    // The player's volumes in percent, on top of the game's levelled mix (config.dat's switches
    // still turn each off).
    int musicVolume = 100;
    int effectsVolume = 100;
    // The ship's hit box drawn over the play ("hit_box = on"); K turns it on and off in the game.
    bool hitBox = false;
};

constexpr const char* kDisplaySettingsFile = "display.ini";
constexpr int kMaxWindowScale = 16;

DisplaySettings ParseDisplaySettings(const std::string& text);
// `text` with the window, full-screen fill, volume and hit-box lines set to `settings` (each first
// line rewritten in place, later repeats dropped, missing ones added, the hit box's only when on);
// every other line is kept as the
// player wrote it.
std::string UpdateDisplaySettingsText(const std::string& text, const DisplaySettings& settings);
// Reads the file at `path`; defaults when it cannot be read or is larger than any such file.
DisplaySettings LoadDisplaySettings(const std::string& path);
// window.cpp: display.ini in the player's folder, beside config.dat.
std::string DisplaySettingsPath();

// The words of the player's text files (display.ini, controls.ini): spaces trimmed at both ends,
// ASCII letters in lower case.
std::string TrimSpaces(const std::string& s);
std::string LowerAscii(std::string s);

} // namespace kvsdl
