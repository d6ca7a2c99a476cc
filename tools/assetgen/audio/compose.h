#pragma once
// Building blocks for writing music as text in code: melodies, chord progressions, and the
// pattern-driven bass, chord, arpeggio and drum parts that follow a progression.
//
// Melody text:  "E5:4 D5:2 C5:2 r:8 | >A5:16"  pitch (C4 = 60) or r for a rest, ':' length in
//               sixteenths (kept for the following notes), '>' accents, '|' marks a bar line
//               and is checked, so a miscounted bar is caught when the piece is built.
// Progression:  "Am | F G | C/E | E7"  one or more chords per bar, sharing the bar equally.
// Patterns:     one character per sixteenth, spaces ignored, repeated from the start of the
//               progression. '.' is silence, '-' holds the previous note. Bass: R bass note,
//               3 5 7 chord tones above the root, 8 root an octave up. Arpeggio: 0-9 index the
//               chord tones upwards from the lowest pitch. Chords: x strike, X accented strike.
// Drum lines:   'x' hit, 'X' accented hit, 'o' ghost note.
#include "audio/midi_file.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace assetgen::compose {

inline constexpr int64_t kStep = midi::kTicksPerQuarter / 4; // one sixteenth

// General MIDI percussion keys on channel 10.
enum Drum : int {
    kKick = 36,
    kSideStick = 37,
    kSnare = 38,
    kClap = 39,
    kTomFloor = 41,
    kHatClosed = 42,
    kHatPedal = 44,
    kTomLow = 45,
    kHatOpen = 46,
    kTomMid = 47,
    kCrash = 49,
    kTomHigh = 50,
    kRide = 51,
    kTambourine = 54,
    kMaracas = 70,
};

struct Chord {
    int64_t start = 0;
    int64_t length = 0;
    int root = 0;               // pitch class 0..11
    std::vector<int> intervals; // semitones above the root, ascending, starting with 0
    int bass = 0;               // pitch class of the lowest note (differs for slash chords)
};

int ParsePitch(std::string_view name);
std::vector<Chord> Progression(std::string_view text, int64_t start, int64_t barTicks);

// Writes the melody from start; returns the tick after its last step.
int64_t Melody(midi::Part& part, int64_t start, std::string_view text, int64_t barTicks,
               int velocity, int transpose = 0, double gate = 0.92);

void Bass(midi::Part& part, const std::vector<Chord>& chords, std::string_view pattern, int lowest,
          int velocity);
void Pad(midi::Part& part, const std::vector<Chord>& chords, int low, int voices, int velocity);
void Comp(midi::Part& part, const std::vector<Chord>& chords, std::string_view pattern, int low,
          int voices, int velocity);
void Arp(midi::Part& part, const std::vector<Chord>& chords, std::string_view pattern, int low,
         int velocity);

struct DrumLine {
    int key;
    std::string_view steps;
};
void Drums(midi::Part& part, int64_t start, int bars, int64_t barTicks,
           std::initializer_list<DrumLine> lines, int velocity = 100);
void Hit(midi::Part& part, int64_t tick, int key, int velocity, int64_t length = kStep);

} // namespace assetgen::compose
