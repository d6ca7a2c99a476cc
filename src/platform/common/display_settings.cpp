/*
 * Reads, checks and rewrites the text of the player's display settings. ParseDisplaySettings walks
 * the text line by line into a DisplaySettings. It keeps the default, or an earlier line's value,
 * for any line it rejects, and gathers a capped list of problems. LoadDisplaySettings reads the
 * file under a size limit and passes its text to that parser. The Update functions go the other
 * way: UpdateLines rewrites the lines of chosen keys in place and appends the missing ones, so the
 * player's comments, order and unknown lines survive a save. Every function here splits and
 * matches lines by the same rules: trimmed, with '#' or ';' comments, and keys compared in lower
 * case.
 */
#include "platform/common/display_settings.h"

#include "base/file_io.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace kvsdl {

// An all-blank string has no first non-space character and gives the empty string; otherwise the
// span from the first to the last non-space character is kept, so " a b \r" gives "a b".
std::string TrimSpaces(const std::string& s) {
    const char* space = " \t\r\n";
    const size_t first = s.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// Only A to Z change, so bytes outside ASCII pass through as they are.
std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

namespace {

// A damaged file could fill the terminal; the first few problems tell the story.
constexpr size_t kMostProblemsTold = 8;

// A value as a message shows it: printable ASCII only, and short.
std::string Quoted(const std::string& value) {
    // Characters outside 0x20 to 0x7E show as '?', and after 40 shown characters the rest becomes
    // "...", so a 100-character value shows as 40 characters, "..." and the quotes.
    std::string shown;
    for (const char c : value) {
        if (shown.size() >= 40) {
            shown += "...";
            break;
        }
        shown += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return "'" + shown + "'";
}

// True only for 1 to `digits` ASCII digits; the length limit keeps std::stoi far from overflow, so
// "100" passes with 3 digits and "0100" does not.
bool SmallNumber(const std::string& word, size_t digits) {
    return !word.empty() && word.size() <= digits &&
           word.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

// A later line for the same key overrides an earlier one, since each accepted value simply
// overwrites its field.
DisplaySettings ParseDisplaySettings(const std::string& text, std::vector<std::string>* problems) {
    DisplaySettings settings;
    std::vector<std::string> told;
    size_t untold = 0;
    int lineNumber = 0;
    // The lambda reads lineNumber by reference, so each message carries the line being parsed.
    // Past kMostProblemsTold messages it only counts, and that count becomes one closing line, so
    // `problems` gets at most nine entries.
    const auto tell = [&](const std::string& what) {
        if (told.size() < kMostProblemsTold)
            told.push_back("line " + std::to_string(lineNumber) + ": " + what +
                           "; the line is ignored");
        else
            ++untold;
    };
    size_t at = 0;
    // Lines are numbered from 1. A final "\n" ends the last line without making an empty one, and
    // a "\r" before it is trimmed away.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = TrimSpaces(text.substr(at, end - at));
        at = end + 1;
        ++lineNumber;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            tell("no '=' in " + Quoted(line));
            continue;
        }
        // Keys match in any case, so "Window" is "window". Values are compared through `word`,
        // their lower-cased copy, but soundfont stores `value` as written, because a file name's
        // case matters.
        const std::string key = LowerAscii(TrimSpaces(line.substr(0, equals)));
        const std::string value = TrimSpaces(line.substr(equals + 1));
        const std::string word = LowerAscii(value);
        if (key == "window") {
            if (word == "auto") {
                settings.windowScale = 0;
            } else if (SmallNumber(word, 2) && std::stoi(word) >= 1 &&
                       std::stoi(word) <= kMaxWindowScale) {
                settings.windowScale = std::stoi(word);
            } else {
                tell("window takes auto or 1 to " + std::to_string(kMaxWindowScale) + ", not " +
                     Quoted(value));
            }
        } else if (key == "fullscreen_fill") {
            if (word == "whole" || word == "smooth")
                settings.smoothFill = word == "smooth";
            else
                tell("fullscreen_fill takes whole or smooth, not " + Quoted(value));
        } else if (key == "music_volume" || key == "effects_volume") {
            // "0" to "100" are taken; the ternary picks which of the two fields this shared check
            // fills.
            if (SmallNumber(word, 3) && std::stoi(word) <= 100)
                (key == "music_volume" ? settings.musicVolume : settings.effectsVolume) =
                    std::stoi(word);
            else
                tell(key + " takes 0 to 100, not " + Quoted(value));
        } else if (key == "replay_bar" || key == "hud_counters") {
            // `choice` binds to the field the key names, so one check serves both settings.
            bool& choice = key == "replay_bar" ? settings.replayBar : settings.hudCounters;
            if (word == "shown" || word == "hidden")
                choice = word == "shown";
            else
                tell(key + " takes shown or hidden, not " + Quoted(value));
        } else if (key == "hit_box") {
            // Several spellings are read, but UpdateDisplaySettingsText writes back only "on" or
            // "off".
            if (word == "on" || word == "yes" || word == "true" || word == "1")
                settings.hitBox = true;
            else if (word == "off" || word == "no" || word == "false" || word == "0")
                settings.hitBox = false;
            else
                tell("hit_box takes on or off, not " + Quoted(value));
        } else if (key == "soundfont") {
            // An empty value or one holding a NUL byte is refused; anything else, inner spaces
            // included, is taken as the file name.
            if (!value.empty() && value.find('\0') == std::string::npos)
                settings.soundFont = value;
            else
                tell("soundfont names no file");
        } else {
            tell("unknown setting " + Quoted(key));
        }
    }
    if (untold > 0) told.push_back(std::to_string(untold) + " more bad lines are ignored");
    // Without `problems`, the list is built and then dropped.
    if (problems) *problems = std::move(told);
    return settings;
}

namespace {

using SettingLine = std::pair<const char*, std::string>;

const char* ShownWord(bool shown) {
    return shown ? "shown" : "hidden";
}

// Whether a line of `text` sets `key`.
bool HasSetting(const std::string& text, const char* key) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = TrimSpaces(text.substr(at, end - at));
        at = end + 1;
        const size_t equals = line.find('=');
        if (!line.empty() && line[0] != '#' && line[0] != ';' && equals != std::string::npos &&
            LowerAscii(TrimSpaces(line.substr(0, equals))) == key)
            return true;
    }
    return false;
}

// For each line whose key, trimmed and lower-cased outside comments, equals an entry of `lines`,
// the first such line becomes "key = value" and later ones are dropped. Other lines are copied
// byte for byte, and entries still unwritten are appended in array order. Example:
// "Window=2\n#c\nwindow=3" with window 4 becomes "window = 4\n#c\n", followed by the other keys.
template <size_t N>
std::string UpdateLines(const std::string& text, const SettingLine (&lines)[N]) {
    bool written[N] = {};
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
        if (!replaced) out += raw + (lastLine ? "" : "\n");
    }
    // A final line kept without its newline gets one here, so appended lines start on their own
    // line and the result always ends in '\n'.
    if (!out.empty() && out.back() != '\n') out += '\n';
    for (size_t i = 0; i < std::size(lines); ++i)
        if (!written[i]) out += std::string(lines[i].first) + " = " + lines[i].second + "\n";
    return out;
}

} // namespace

std::string UpdateDisplaySettingsText(const std::string& text, const DisplaySettings& settings) {
    const SettingLine lines[] = {
        {"window", settings.windowScale > 0 ? std::to_string(settings.windowScale) : "auto"},
        {"fullscreen_fill", settings.smoothFill ? "smooth" : "whole"},
        {"music_volume", std::to_string(settings.musicVolume)},
        {"effects_volume", std::to_string(settings.effectsVolume)},
        {"replay_bar", ShownWord(settings.replayBar)},
        {"hud_counters", ShownWord(settings.hudCounters)},
    };
    const std::string updated = UpdateLines(text, lines);
    // The hit box's line is added only once it is on; where the player keeps one it is rewritten.
    if (!settings.hitBox && !HasSetting(text, "hit_box")) return updated;
    const SettingLine hitBox[] = {{"hit_box", settings.hitBox ? "on" : "off"}};
    return UpdateLines(updated, hitBox);
}

std::string UpdateReplayBarText(const std::string& text, bool shown) {
    const SettingLine lines[] = {{"replay_bar", ShownWord(shown)}};
    return UpdateLines(text, lines);
}

// ReadFileStart is asked for one byte more than kLargest, so receiving more than kLargest bytes
// marks the file as too large.
DisplaySettings LoadDisplaySettings(const std::string& path, std::vector<std::string>* problems) {
    // A settings file of a few lines; anything this large is not one. Only a regular file is
    // read: a FIFO in its place must not hold the start.
    constexpr size_t kLargest = 64 * 1024;
    std::vector<std::string> told;
    DisplaySettings settings;
    std::vector<uint8_t> bytes;
    const int error = fileio::ReadFileStart(path, kLargest + 1, bytes);
    // A missing file (ENOENT) is not a problem: the defaults come back without a message.
    if (error != 0 && error != ENOENT) {
        told.push_back(std::string("cannot be read (") + std::strerror(error) +
                       "); the defaults are used");
    } else if (bytes.size() > kLargest) {
        struct stat st {};
        // stat serves only the size shown in the message; if it fails, the message says 0 bytes.
        const long long size = ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
        told.push_back("larger than a display file can be (" + std::to_string(size) +
                       " bytes); the defaults are used");
    } else if (error == 0) {
        settings = ParseDisplaySettings(std::string(bytes.begin(), bytes.end()), &told);
    }
    if (problems) {
        *problems = std::move(told);
        return settings;
    }
    // Read by the window and by the music; each problem is told once.
    static std::mutex mutex;
    // The set outlives each call, and the mutex guards it because both readers may load at once. A
    // path is recorded only when it has problems, so a path read cleanly earlier still reports
    // later damage.
    static std::set<std::string> toldPaths;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!told.empty() && toldPaths.insert(path).second)
        for (const std::string& problem : told)
            std::fprintf(stderr, "%s: %s\n", fileio::ForLine(path).c_str(), problem.c_str());
    return settings;
}

} // namespace kvsdl
