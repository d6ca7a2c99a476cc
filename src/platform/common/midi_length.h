#pragma once
// Reads how long a standard MIDI file plays, up to its last event, and which sounds it uses.
// FluidSynth keeps a finished piece "playing" for a few seconds of reverb after that, while the
// game waits for the end of a piece that is played once; reading the file also rejects damaged
// pieces with a clear reason.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kvsdl {

// A sound of the synthesizer: bank 128 holds the drum kits (channel 10).
struct MidiPreset {
    int bank = 0;
    int program = 0;
    bool operator==(const MidiPreset&) const = default;
    bool operator<(const MidiPreset& o) const {
        return bank != o.bank ? bank < o.bank : program < o.program;
    }
};

struct MidiLength {
    bool valid = false;
    uint32_t milliseconds = 0; // from the start to the last event of the longest track
    std::string problem;       // why the file is not a playable MIDI file
    // Every sound the piece chooses or plays notes with, sorted, each once: the synthesizer
    // keeps these loaded rather than the whole soundfont.
    std::vector<MidiPreset> presets;
    // For finding a place in the piece by time: ticks a quarter note (0 for SMPTE timing, which
    // `smpteTicksPerSecond` gives instead) and the tempo changes, tick -> microseconds a quarter.
    uint32_t division = 0;
    double smpteTicksPerSecond = 0;
    std::vector<std::pair<uint64_t, uint32_t>> tempos;
};

// The tick the piece reaches `milliseconds` after its start.
uint64_t MidiTickAt(const MidiLength& piece, uint32_t milliseconds);

MidiLength MeasureMidi(const std::vector<uint8_t>& bytes);

} // namespace kvsdl
