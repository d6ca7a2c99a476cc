// controls.ini, the player's own text file of keys and pad buttons.
#include "controls_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kvsdl::ControlsRead read =
        kvsdl::ParseControls(std::string(reinterpret_cast<const char*>(data), size));
    // Whatever the file, no key acts as two entries, and what the dialog would write back reads
    // as the same controls without a problem.
    if (!kvsdl::ControlConflicts(read.controls).empty()) std::abort();
    for (size_t a = 0; a < kvsdl::kActionCount; ++a)
        if (read.controls.keys[a].size() > kvsdl::kMaxKeysPerAction) std::abort();
    const kvsdl::ControlsRead again = kvsdl::ParseControls(kvsdl::FormatControls(read.controls));
    if (!again.problems.empty() || !(again.controls == read.controls)) std::abort();
    return 0;
}
