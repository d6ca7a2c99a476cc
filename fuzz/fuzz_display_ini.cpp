// display.ini, the player's own text file of display and music choices.
#include "platform/common/display_settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include <vector>

namespace {

// The problems told: each one printable line, no more than the first eight and their count.
size_t ToldProblems(const std::string& text, std::vector<std::string>& problems) {
    const kvsdl::DisplaySettings s = kvsdl::ParseDisplaySettings(text, &problems);
    if (s.windowScale < 0 || s.windowScale > kvsdl::kMaxWindowScale || s.soundFont.empty() ||
        s.musicVolume < 0 || s.musicVolume > 100 || s.effectsVolume < 0 || s.effectsVolume > 100)
        std::abort();
    if (problems.size() > 9) std::abort();
    for (const std::string& p : problems)
        for (const char c : p)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    return problems.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> before, after;
    ToldProblems(text, before);
    // A bad line after whatever the file holds is told, or counted past the first eight.
    for (const char* bad : {"\nwindow = 99\n", "\nmusic_volume = 999\n"}) {
        ToldProblems(text + bad, after);
        if (before.size() < 8 &&
            (after.size() != before.size() + 1 || after.back().find("99") == std::string::npos))
            std::abort();
        if (before.size() >= 8 && after.back() == (before.size() > 8 ? before.back() : ""))
            std::abort();
    }
    return 0;
}
