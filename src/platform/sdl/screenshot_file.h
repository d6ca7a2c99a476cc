#pragma once
// The screenshot's file: where it goes, its name and its PNG. Needs no display.
#include <cstdint>
#include <ctime>
#include <string>

namespace kvsdl {

// The player's pictures folder: $XDG_PICTURES_DIR when set (`environment`), else the
// XDG_PICTURES_DIR line of the desktop's user-dirs.dirs (`userDirs`, "$HOME/..." or an absolute
// path); "" when neither names one.
std::string PicturesFolderFrom(const char* environment, const std::string& userDirs,
                               const std::string& home);
// The same from the environment and $XDG_CONFIG_HOME (or ~/.config)/user-dirs.dirs.
std::string PicturesFolder();

// $XDG_PICTURES_DIR/korvanth/ when `picturesFolder` is an absolute path whose korvanth/ folder
// exists or can be made and is writable; otherwise the screenshots/ folder of the player's
// folder (made when missing). Ends in "/".
std::string ScreenshotFolder(const char* picturesFolder, const std::string& playerFolder);
// kv-YYYYMMDD-HHMMSS-NNN.png, NNN the milliseconds, in local time.
std::string ScreenshotName(std::time_t seconds, int milliseconds);
// Writes `pixels` (0x00RRGGBB, row by row) as an 8-bit RGB PNG at `path`, never over an existing
// file. False with `error` set when it could not be written (no partial file is left).
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string* error);

} // namespace kvsdl
