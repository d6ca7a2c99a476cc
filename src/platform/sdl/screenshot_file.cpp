/*
 * Finds the folder a screenshot goes to, names the file after the local time, and writes it as a
 * PNG. The pictures folder comes from XDG_PICTURES_DIR or from the pictures line of the desktop's
 * user-dirs.dirs. ScreenshotFolder takes its korvanth subfolder when that can be made and written
 * to, and the player's screenshots folder otherwise. WritePng creates the file there only if no
 * file of that name exists.
 */
#include "screenshot_file.h"

#include "base/file_io.h"
#include "base/game_folders.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace kvsdl {

namespace {

// The desktop writes a few hundred bytes; anything past this is not the pictures line's file.
constexpr size_t kLargestUserDirs = 64 * 1024;

bool WritableFolder(const std::string& folder) {
    // The folder is made first, then the process must have write access to it.
    return kvfolders::MakeFolder(folder) && ::access(folder.c_str(), W_OK) == 0;
}

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

} // namespace

// Takes the first line of the form XDG_PICTURES_DIR="..."; a line that starts that way but lacks
// the closing quote is skipped. A value under $HOME is taken relative to home, so "$HOME/Pictures"
// with home /home/p gives the home folder followed by Pictures. Only an absolute result counts;
// anything else gives an empty string.
std::string PicturesFolderFrom(const char* environment, const std::string& userDirs,
                               const std::string& home) {
    if (environment && environment[0] != '\0') return environment;
    size_t at = 0;
    while (at < userDirs.size()) {
        size_t end = userDirs.find('\n', at);
        if (end == std::string::npos) end = userDirs.size();
        std::string line = userDirs.substr(at, end - at);
        at = end + 1;
        const std::string key = "XDG_PICTURES_DIR=\"";
        if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.starts_with("$HOME")) {
            // "$HOME" alone means the folder is switched off.
            if (home.empty() || value == "$HOME" || value == "$HOME/") return {};
            // Skips "$HOME" and the slash after it, if there is one.
            value = kvfolders::WithSlash(home) + value.substr(value[5] == '/' ? 6 : 5);
        }
        return value.starts_with("/") ? value : std::string();
    }
    return {};
}

std::string PicturesFolder() {
    const char* environment = std::getenv("XDG_PICTURES_DIR");
    if (environment && environment[0] != '\0') return environment;
    const char* h = std::getenv("HOME");
    const std::string home = h ? h : "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME counts only when it is absolute; otherwise the config folder is .config in
    // the home folder, and without a home there is none.
    const std::string folder = config && config[0] == '/' ? std::string(config)
                               : home.empty()             ? std::string()
                                                          : kvfolders::WithSlash(home) + ".config";
    if (folder.empty()) return {};
    // Read as every other text file: a FIFO there would hold the screenshot thread (and the quit
    // waiting for it) forever, and a device would fill memory.
    std::vector<uint8_t> bytes;
    // A missing or unreadable file gives an empty folder, which ScreenshotFolder answers with the
    // player's folder.
    if (fileio::ReadFileStart(kvfolders::WithSlash(folder) + "user-dirs.dirs", kLargestUserDirs,
                              bytes) != 0)
        return {};
    return PicturesFolderFrom(nullptr, std::string(bytes.begin(), bytes.end()), home);
}

std::string ScreenshotFolder(const char* picturesFolder, const std::string& playerFolder) {
    if (picturesFolder && picturesFolder[0] == '/') {
        const std::string folder = kvfolders::WithSlash(picturesFolder) + "korvanth/";
        if (WritableFolder(folder)) return folder;
    }
    const std::string folder = kvfolders::WithSlash(playerFolder) + "screenshots/";
    kvfolders::MakeFolder(folder);
    return folder;
}

std::string ScreenshotName(std::time_t seconds, int milliseconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    char name[64];
    // The year and month come from tm as years since 1900 and months from 0; 1234 ms gives 234 in
    // the last field.
    std::snprintf(name, sizeof name, "kv-%04d%02d%02d-%02d%02d%02d-%03d.png", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  milliseconds % 1000);
    return name;
}

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string* error) {
    // O_EXCL makes open fail rather than overwrite a file of the same name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        *error = path + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    bool ok = false;
    {
        PngWriter w;
        w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (w.png) w.info = png_create_info_struct(w.png);
        std::vector<png_byte> row(static_cast<size_t>(width) * 3);
        // A libpng error jumps back here with a nonzero result, skipping the rest and leaving ok
        // false; the PngWriter destructor then frees both structures when the block ends.
        if (w.png && w.info && setjmp(png_jmpbuf(w.png)) == 0) {
            png_init_io(w.png, file);
            // Fast rather than small: the picture is mostly black and compresses well anyway.
            png_set_compression_level(w.png, 1);
            png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width),
                         static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                         PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(w.png, w.info);
            for (int y = 0; y < height; ++y) {
                const uint32_t* source = pixels + static_cast<size_t>(y) * width;
                for (int x = 0; x < width; ++x) {
                    // 0x00RRGGBB split into bytes: 0x00112233 gives red 0x11, green 0x22, blue
                    // 0x33.
                    row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(source[x] >> 16);
                    row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(source[x] >> 8);
                    row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(source[x]);
                }
                png_write_row(w.png, row.data());
            }
            png_write_end(w.png, nullptr);
            ok = true;
        }
    }
    // A failed flush or close also counts as failure, and a failed file is removed so no broken
    // PNG stays behind.
    if (std::fflush(file) != 0) ok = false;
    if (std::fclose(file) != 0) ok = false;
    if (!ok) {
        *error = path + ": " + (errno ? std::strerror(errno) : "the picture could not be encoded");
        ::unlink(path.c_str());
    }
    return ok;
}

} // namespace kvsdl
