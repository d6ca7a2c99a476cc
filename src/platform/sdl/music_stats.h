#pragma once
// What the music has done so far, for tests and measurements of the sound library.
#include <cstdint>

namespace kvsdl {

struct MusicStats {
    int32_t soundFontLoads = 0; // times a soundfont file was read
    int32_t restarts = 0;       // times a looping piece started again from its beginning
    int32_t peak = 0;           // loudest sample since the previous call, full scale = 32768
    int64_t frames = 0;         // audio frames the music has written since the output opened
    int32_t mixPeak = 0; // loudest sample of the finished mix (music, waves, limiter), same scale
    int32_t tick = 0;    // where the synthesizer's player stands in the piece, in MIDI ticks
    int32_t soundsLoaded = 0; // the soundfont's sounds (bank and program) kept loaded
    bool fromCache = false;   // the piece playing plays from the music cache
};

// Returns the counters and starts a new peak.
MusicStats TakeMusicStats();

} // namespace kvsdl
