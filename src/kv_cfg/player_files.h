// The player's own text files beside config.dat that the dialog edits: controls.ini (keys and pad
// buttons) and display.ini (window, full screen, volumes). Kept apart from the widgets so that it
// can be exercised without a display.
#pragma once

#include "config_state.h" // FileResult
#include "controls_file.h"
#include "platform/common/display_settings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kvcfg {

class PlayerFiles {
  public:
    // `folder` is the folder of config.dat.
    explicit PlayerFiles(std::filesystem::path folder);

    // Reads both files; missing ones give the defaults. Problems of controls.ini come back as a
    // note (those lines keep their defaults and are not written back).
    FileResult Load();

    const kvsdl::Controls& Controls() const { return controls_; }
    // "Z, Home" for the dialog; "" for none.
    std::string KeysText(int action) const;
    // The key a capture pressed replaces the action's keys; false (nothing changes) for a key that
    // belongs to the development build, with `why` set.
    bool SetKey(int action, SDL_Scancode key, std::string* why);
    void ClearKeys(int action);
    // The pad button chosen for the action; SDL_CONTROLLER_BUTTON_INVALID for none.
    void SetPadButton(int action, SDL_GameControllerButton button);
    void RestoreDefaults();
    // One text per key or pad button two actions share, naming the rows as the Controls page
    // shows them; OK is refused while there is one.
    std::vector<std::string> Conflicts() const;
    // For each action: its keys field and its pad field each turn red when what that field holds
    // is shared with another action (a key clash leaves the pad fields alone, and the other way).
    struct Clashes {
        std::vector<bool> keys, pad;
        bool operator==(const Clashes&) const = default;
    };
    Clashes ClashingFields() const;

    kvsdl::DisplaySettings& Display() { return display_; }

    // Writes controls.ini and display.ini (the player's other display.ini lines kept), each by a
    // new file put in place of the old one, so a failed write leaves the old file whole.
    FileResult Save() const;

    std::filesystem::path ControlsPath() const { return folder_ / kvsdl::kControlsFile; }
    std::filesystem::path DisplayPath() const { return folder_ / kvsdl::kDisplaySettingsFile; }

  private:
    std::filesystem::path folder_;
    kvsdl::Controls controls_;
    kvsdl::DisplaySettings display_;
    std::string displayText_; // display.ini as read
};

// `kv_cfg --help`: what each page sets, with the display.ini words of the display page's choices,
// and where the files of `folder` (ending in "/") are.
std::string HelpText(const std::string& folder);

// The SDL key of an X keycode (the evdev numbering of Linux X servers, which SDL reads the same
// way), so that a key captured in the dialog is the physical key the game reads.
SDL_Scancode ScancodeOfX11Keycode(unsigned keycode);

// Writes `text` to `path` by the game's whole-file save (base/file_io): the old file stays whole
// when the write fails.
FileResult WriteTextFile(const std::filesystem::path& path, const std::string& text);

} // namespace kvcfg
