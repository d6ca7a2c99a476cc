/*
 * Measures interleaved stereo with libebur128 in integrated, range and momentary modes. The buffer
 * is fed in small steps so the loudest momentary window can be tracked along the way, and a
 * separate scan over every sample finds the peak.
 */
#include "render/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace assetgen::loudness {

Measure MeasureStereo(const float* stereo, size_t frames, int rate) {
    // ebur128_destroy takes the state's address, so the deleter passes the address of its own
    // copy; a failed init leaves the pointer null.
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(
        ebur128_init(2, static_cast<unsigned long>(rate),
                     EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_M),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    if (!state) throw std::runtime_error("the loudness meter cannot be made");
    Measure m;
    m.maxMomentaryLufs = -HUGE_VAL;
    // Fed in 10 ms steps so the loudest momentary window is seen.
    const auto step = static_cast<size_t>(rate / 100);
    for (size_t at = 0; at < frames; at += step) {
        const size_t n = std::min(step, frames - at);
        if (ebur128_add_frames_float(state.get(), stereo + 2 * at, n) != EBUR128_SUCCESS)
            throw std::runtime_error("the loudness meter failed");
        double momentary = -HUGE_VAL;
        // Momentary loudness is read only once 400 ms have been fed; at 48000 Hz that is from
        // frame 19200 on.
        if (at + n >= static_cast<size_t>(rate) * 4 / 10 &&
            ebur128_loudness_momentary(state.get(), &momentary) == EBUR128_SUCCESS)
            m.maxMomentaryLufs = std::max(m.maxMomentaryLufs, momentary);
    }
    if (ebur128_loudness_global(state.get(), &m.integratedLufs) != EBUR128_SUCCESS)
        m.integratedLufs = -HUGE_VAL;
    if (ebur128_loudness_range(state.get(), &m.rangeLu) != EBUR128_SUCCESS) m.rangeLu = 0;
    float peak = 0;
    for (size_t i = 0; i < 2 * frames; ++i)
        peak = std::max(peak, std::fabs(stereo[i]));
    // Silence gives -HUGE_VAL instead of log10(0); a peak of 0.5 gives about -6.02 dBFS.
    m.peakDbfs = peak > 0 ? 20 * std::log10(peak) : -HUGE_VAL;
    return m;
}

} // namespace assetgen::loudness
