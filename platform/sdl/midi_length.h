#pragma once
// Reads how long a standard MIDI file plays, up to its last event. FluidSynth keeps a finished
// piece "playing" for a few seconds of reverb after that, while the game waits for the end of a
// piece that is played once; reading the file also rejects damaged pieces with a clear reason.
#include <cstdint>
#include <string>
#include <vector>

namespace kvsdl {

struct MidiLength {
    bool valid = false;
    uint32_t milliseconds = 0; // from the start to the last event of the longest track
    std::string problem;       // why the file is not a playable MIDI file
};

MidiLength MeasureMidi(const std::vector<uint8_t>& bytes);

} // namespace kvsdl
