#pragma once
// The player's own display and music choices, kept in a small text file beside config.dat (whose
// format belongs to the game and never changes). Lines are `key = value`; lines starting with
// `#` or `;` are comments. A missing or damaged file, an unknown key or a bad value falls back to
// the default.
#include <string>
#include <vector>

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
    // The replay theatre's bar over a playback: off until the player asks for it (B remembers).
    bool replayBar = false;
    // The HUD's development counters (random seed, fps, frame count); hidden for a plainer picture.
    bool hudCounters = true;
    // The ship's hit box drawn over the play ("hit_box = on"); K turns it on and off in the game.
    bool hitBox = false;
};

constexpr const char* kDisplaySettingsFile = "display.ini";
constexpr int kMaxWindowScale = 16;

// With `problems`, one line for each line ignored (an unknown setting, a value out of range), the
// first few of them.
DisplaySettings ParseDisplaySettings(const std::string& text,
                                     std::vector<std::string>* problems = nullptr);
// `text` with the window, full-screen fill, volume, replay bar, HUD counter and hit-box lines set
// to `settings` (each first line rewritten in place, later repeats dropped, missing ones added, the
// hit box's only when on); every other line is kept as the player wrote it.
std::string UpdateDisplaySettingsText(const std::string& text, const DisplaySettings& settings);
// `text` with only the replay bar's line set to `shown`, the same way.
std::string UpdateReplayBarText(const std::string& text, bool shown);
// Reads the file at `path`; defaults when it cannot be read or is larger than any such file. Its
// problems go to `problems`, or without it to standard error, once for each file.
DisplaySettings LoadDisplaySettings(const std::string& path,
                                    std::vector<std::string>* problems = nullptr);
// window.cpp: display.ini in the player's folder, beside config.dat.
std::string DisplaySettingsPath();

// The words of the player's text files (display.ini, controls.ini): spaces trimmed at both ends,
// ASCII letters in lower case.
std::string TrimSpaces(const std::string& s);
std::string LowerAscii(std::string s);

} // namespace kvsdl
