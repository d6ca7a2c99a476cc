#include "frame_cost.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace kvsdl {

namespace {

constexpr size_t kPhases = static_cast<size_t>(FramePhase::kCount);

int64_t Nanoseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

struct Costs {
    std::array<int64_t, kPhases> frame{}; // this frame's phases, ns
    // Each frame's phases and then its processor time, ns, since the last report.
    std::vector<std::array<int64_t, kPhases + 1>> frames;
    int64_t lastCpu = -1;
    int64_t lastShown = -1;         // the wall clock when the last frame was shown, ns
    std::vector<int64_t> intervals; // present to present, ns, since the last report
    long reported = 0;
    long inPart = 0; // frames since the last report drawn and shown only where they changed
};

Costs& C() {
    static Costs costs;
    return costs;
}

double MedianMicroseconds(std::vector<int64_t>& values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return static_cast<double>(*middle) / 1000.0;
}

double MiB(size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

} // namespace

bool FrameCostOn() {
    static const bool on = [] {
        const char* v = std::getenv("KV_FRAME_COST");
        return v && *v && *v != '0';
    }();
    return on;
}

PhaseTimer::PhaseTimer(FramePhase phase) : phase_(phase) {
    // The thread's processor time, which a busy machine does not stretch.
    if (FrameCostOn()) start_ = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
}

PhaseTimer::~PhaseTimer() {
    if (start_ >= 0)
        C().frame[static_cast<size_t>(phase_)] += Nanoseconds(CLOCK_THREAD_CPUTIME_ID) - start_;
}

void NoteFrameInPart() {
    if (FrameCostOn()) ++C().inPart;
}

void EndFrameCost(const PictureBytes& bytes) {
    if (!FrameCostOn()) return;
    Costs& c = C();
    const int64_t cpu = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    const int64_t shown = Nanoseconds(CLOCK_MONOTONIC);
    if (c.lastShown >= 0) c.intervals.push_back(shown - c.lastShown);
    c.lastShown = shown;
    if (c.lastCpu >= 0) {
        std::array<int64_t, kPhases + 1> row{};
        std::copy(c.frame.begin(), c.frame.end(), row.begin());
        row[kPhases] = cpu - c.lastCpu;
        c.frames.push_back(row);
    }
    c.lastCpu = cpu;
    c.frame.fill(0);
    if (c.frames.size() < kFramesPerReport) return;
    std::array<double, kPhases + 1> median{};
    std::vector<int64_t> column(c.frames.size());
    for (size_t i = 0; i <= kPhases; ++i) {
        for (size_t f = 0; f < c.frames.size(); ++f)
            column[f] = c.frames[f][i];
        median[i] = MedianMicroseconds(column);
    }
    c.reported += static_cast<long>(c.frames.size());
    const double inPart =
        100.0 * static_cast<double>(c.inPart) / static_cast<double>(c.frames.size());
    c.frames.clear();
    c.inPart = 0;
    // The pace the frames were shown at: the median and the 99th percentile of the wall time from
    // one present to the next.
    std::sort(c.intervals.begin(), c.intervals.end());
    const auto at = [&](double share) {
        if (c.intervals.empty()) return 0.0;
        const auto k = static_cast<size_t>(share * static_cast<double>(c.intervals.size() - 1));
        return static_cast<double>(c.intervals[k]) / 1e6;
    };
    const double p50 = at(0.5), p99 = at(0.99);
    c.intervals.clear();
    std::fprintf(stderr,
                 "frame-cost: frames %ld draw %.1f copy %.1f present %.1f cpu %.1f us; in-part "
                 "%.0f %%; back-buffer %.2f sheets %.2f (%d) texture %.2f window-surface %.2f "
                 "MiB; present-to-present p50 %.2f p99 %.2f ms\n",
                 c.reported, median[0], median[1], median[2], median[3], inPart,
                 MiB(bytes.backBuffer), MiB(bytes.sheets), bytes.sheetCount, MiB(bytes.texture),
                 MiB(bytes.windowSurface), p50, p99);
    std::fflush(stderr);
}

} // namespace kvsdl
