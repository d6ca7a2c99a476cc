#pragma once
// A small Standard MIDI File (format 1) writer: one conductor track with the tempo map and one
// track per instrument part, 480 ticks per quarter note.
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen::midi {

inline constexpr int kTicksPerQuarter = 480;
inline constexpr int kDrumChannel = 9; // channel 10 as musicians count

struct Note {
    int64_t start = 0;  // ticks
    int64_t length = 0; // ticks
    int pitch = 60;
    int velocity = 100;
};

struct TempoChange {
    int64_t tick = 0;
    double bpm = 120.0;
};

struct Part {
    std::string name;
    int channel = 0;
    int program = 0; // General MIDI program, 0-based
    int volume = 100;
    int pan = 64;
    int reverb = 40;
    int chorus = 0;
    std::vector<Note> notes;
};

struct Song {
    std::string title;
    int beatsPerBar = 4; // time signature numerator over a quarter-note beat
    std::vector<TempoChange> tempi;
    int64_t lengthTicks = 0; // the loop point: every track ends here
    // The piece's level in dB: every part's channel volume is scaled by it on the General MIDI
    // volume curve (40 log10 of the value), so the parts keep their balance. A scaled volume
    // above 127 is a composing mistake.
    double levelDb = 0;
    std::vector<Part> parts;

    int64_t BarTicks() const { return int64_t{beatsPerBar} * kTicksPerQuarter; }
};

// Encodes the song as SMF bytes. Throws std::logic_error when the song is inconsistent (a note
// outside the song, a bad pitch or channel), since that is a composing mistake, not bad input.
std::vector<uint8_t> EncodeSong(const Song& song);

} // namespace assetgen::midi
