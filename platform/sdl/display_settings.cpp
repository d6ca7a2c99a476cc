/*
 * Reads and rewrites display.ini, the player's display and sound choices. ParseDisplaySettings
 * walks the text line by line, skips blanks, comments and lines without '=', and sets a field only
 * for a known key with an accepted value, so anything else keeps its default.
 * UpdateDisplaySettingsText produces the text to save, keeping the player's other lines.
 * LoadDisplaySettings reads the file under a size limit and hands it to the parser.
 */
#include "display_settings.h"

#include "base/file_io.h"

#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace kvsdl {

// Empty when s holds only spaces; otherwise the span from the first to the last non-space, so "  a
// b \r" gives "a b" and CRLF files parse like LF ones.
std::string TrimSpaces(const std::string& s) {
    const char* space = " \t\r\n";
    const size_t first = s.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// Only ASCII letters change; every other byte, UTF-8 included, is kept as is.
std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

DisplaySettings ParseDisplaySettings(const std::string& text) {
    DisplaySettings settings;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = TrimSpaces(text.substr(at, end - at));
        // A last line without '\n' ends at text.size(), so at passes the end and the loop stops.
        at = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = LowerAscii(TrimSpaces(line.substr(0, equals)));
        const std::string value = TrimSpaces(line.substr(equals + 1));
        const std::string word = LowerAscii(value);
        if (key == "window") {
            if (word == "auto") {
                settings.windowScale = 0;
            } else if (!word.empty() && word.size() <= 2 &&
                       word.find_first_not_of("0123456789") == std::string::npos) {
                // Two digits at most keep stoi from throwing on a long number; "07" gives 7, while
                // 0 or 17 fall outside 1..16 and leave the earlier value.
                const int scale = std::stoi(word);
                if (scale >= 1 && scale <= kMaxWindowScale) settings.windowScale = scale;
            }
        } else if (key == "fullscreen_fill") {
            if (word == "whole") settings.smoothFill = false;
            if (word == "smooth") settings.smoothFill = true;
        } else if (key == "music_volume" || key == "effects_volume") {
            if (!word.empty() && word.size() <= 3 &&
                word.find_first_not_of("0123456789") == std::string::npos) {
                // Three digits at most: "100" is accepted, "1000" is not, and a minus sign fails
                // the digit check.
                const int volume = std::stoi(word);
                if (volume <= 100)
                    (key == "music_volume" ? settings.musicVolume : settings.effectsVolume) =
                        volume;
            }
        } else if (key == "hit_box") {
            if (word == "on" || word == "yes" || word == "true" || word == "1")
                settings.hitBox = true;
            if (word == "off" || word == "no" || word == "false" || word == "0")
                settings.hitBox = false;
        } else if (key == "soundfont") {
            // The raw value, not the lower-cased word, since the path's case matters.
            if (!value.empty() && value.find('\0') == std::string::npos) settings.soundFont = value;
        }
    }
    return settings;
}

std::string UpdateDisplaySettingsText(const std::string& text, const DisplaySettings& settings) {
    // The soundfont is not among these, so its line is always copied as the player wrote it.
    const std::pair<const char*, std::string> lines[] = {
        {"window", settings.windowScale > 0 ? std::to_string(settings.windowScale) : "auto"},
        {"fullscreen_fill", settings.smoothFill ? "smooth" : "whole"},
        {"music_volume", std::to_string(settings.musicVolume)},
        {"effects_volume", std::to_string(settings.effectsVolume)},
        {"hit_box", settings.hitBox ? "on" : "off"},
    };
    // Marks a key already written, so a repeat of it further down is dropped rather than written
    // twice.
    bool written[std::size(lines)] = {};
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        const bool lastLine = end == std::string::npos;
        if (lastLine) end = text.size();
        const std::string raw = text.substr(at, end - at);
        at = end + 1;
        const std::string line = TrimSpaces(raw);
        const size_t equals = line.find('=');
        bool replaced = false;
        if (!line.empty() && line[0] != '#' && line[0] != ';' && equals != std::string::npos) {
            const std::string key = LowerAscii(TrimSpaces(line.substr(0, equals)));
            for (size_t i = 0; i < std::size(lines); ++i) {
                if (key != lines[i].first) continue;
                if (!written[i])
                    out += std::string(lines[i].first) + " = " + lines[i].second + "\n";
                written[i] = true;
                replaced = true;
            }
        }
        // A last line without a newline is copied without one.
        if (!replaced) out += raw + (lastLine ? "" : "\n");
    }
    // Lines appended below must start on a line of their own, e.g. after a final "window = 2" with
    // no newline.
    if (!out.empty() && out.back() != '\n') out += '\n';
    for (size_t i = 0; i < std::size(lines); ++i) {
        // The hit box's line is added only once the player turns it on.
        const bool optional = std::string(lines[i].first) == "hit_box" && !settings.hitBox;
        if (!written[i] && !optional)
            out += std::string(lines[i].first) + " = " + lines[i].second + "\n";
    }
    return out;
}

DisplaySettings LoadDisplaySettings(const std::string& path) {
    // A settings file of a few lines; anything this large is not one. Only a regular file is
    // read: a FIFO in its place must not hold the start.
    constexpr size_t kLargest = 64 * 1024;
    std::vector<uint8_t> bytes;
    // One byte past the limit tells a larger file from one of exactly 64 KiB; a failed read or a
    // larger file gives the defaults.
    if (fileio::ReadFileStart(path, kLargest + 1, bytes) != 0 || bytes.size() > kLargest) return {};
    const std::string text(bytes.begin(), bytes.end());
    return ParseDisplaySettings(text);
}

} // namespace kvsdl
