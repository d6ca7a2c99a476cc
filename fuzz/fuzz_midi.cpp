// The MIDI reader that measures a piece and lists its sounds before it plays.
#include "platform/common/midi_length.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kvsdl::MidiLength m = kvsdl::MeasureMidi(std::vector<uint8_t>(data, data + size));
    if (m.valid == !m.problem.empty()) std::abort(); // a reason exactly for a refused piece
    if (!std::is_sorted(m.presets.begin(), m.presets.end()) ||
        std::adjacent_find(m.presets.begin(), m.presets.end()) != m.presets.end())
        std::abort();
    for (const kvsdl::MidiPreset& p : m.presets)
        if (p.program < 0 || p.program > 127 || (p.bank != 128 && (p.bank < 0 || p.bank > 127)))
            std::abort();
    return 0;
}
