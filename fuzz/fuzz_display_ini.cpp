// display.ini, the player's own text file of display and music choices.
#include "display_settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kvsdl::DisplaySettings s =
        kvsdl::ParseDisplaySettings(std::string(reinterpret_cast<const char*>(data), size));
    if (s.windowScale < 0 || s.windowScale > kvsdl::kMaxWindowScale || s.soundFont.empty())
        std::abort();
    return 0;
}
