// What a change of music piece costs the game thread on the real sound library (SDL's silent
// audio driver, the real synthesizer): reading the next piece and starting it, alternating
// between two of the game's pieces so every iteration is a real change; and what the music holds
// in memory over a whole flight.
#include "platform/sdl/music_stats.h"
#include "platform/sound.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The very first piece of a run opens the sound output and starts the synthesizer (the soundfont
// then opens on its own thread): what switching the music on costs when nothing had played yet.
// Meaningful once per process: run it alone (--benchmark_filter=FirstPiece).
void BM_FirstPiece(benchmark::State& state) {
    const std::string piece = std::string(KV_BIN_DIR) + "/mid/01jdrive.mid";
    for (auto _ : state) {
        MTReadFile(piece);
        MTSetLoop(-1);
        MTSetPlayCount(1);
    }
    MTStop();
}
BENCHMARK(BM_FirstPiece)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MusicPieceChange(benchmark::State& state) {
    const std::string pieces[2] = {std::string(KV_BIN_DIR) + "/mid/01jdrive.mid",
                                   std::string(KV_BIN_DIR) + "/mid/Battle.mid"};
    // The first piece pays for opening the output and the soundfont; time the changes after it.
    MTReadFile(pieces[1]);
    MTSetLoop(-1);
    MTSetPlayCount(1);
    int next = 0;
    for (auto _ : state) {
        MTReadFile(pieces[next]);
        MTSetLoop(-1);
        MTSetPlayCount(1);
        next ^= 1;
    }
    MTStop();
}
BENCHMARK(BM_MusicPieceChange)->Unit(benchmark::kMillisecond)->Iterations(20);

// Anonymous memory of this process in KiB.
long AnonymousKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "RssAnon:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Waits up to five seconds for the piece started last to sound; returns the milliseconds waited.
double WaitForMusic() {
    const auto start = std::chrono::steady_clock::now();
    kvsdl::TakeMusicStats();
    for (int waited = 0; waited < 5000; waited += 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (kvsdl::TakeMusicStats().peak > 64) break;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// What the music holds in memory over a whole flight: the synthesizer and its soundfont once the
// output is open, then the sounds of each piece, in the order a NORMAL flight plays them (title,
// launch pad, take-off, four stages with their bosses and clears, stage 4's middle piece, back to
// the title). Reports the anonymous memory the music adds, at its peak and at the end, in MiB, and
// how long a new piece takes to sound (its sounds are read first when they are not loaded).
// Meaningful once per process: run it alone (--benchmark_filter=MemoryOverAFlight).
void BM_MusicMemoryOverAFlight(benchmark::State& state) {
    const char* flight[] = {"01jdrive", "tk_f01", "mission",  "dayandda", "Edge", "2300",
                            "cheerful", "Edge",   "2300",     "deepdyed", "Edge", "2300",
                            "dregsofs", "Battle", "dregsofs", "Edge",     "2300", "01jdrive"};
    for (auto _ : state) {
        const long before = AnonymousKiB();
        STInit(0, 0); // opens the output and the synthesizer; the soundfont opens with a piece
        MTReadFile(std::string(KV_BIN_DIR) + "/mid/" + flight[0] + ".mid");
        MTSetLoop(-1);
        MTSetPlayCount(1);
        WaitForMusic();
        const long opened = AnonymousKiB();
        long peak = opened;
        std::vector<double> starts; // milliseconds from a change of piece to its first sound
        for (const char* piece : flight) {
            MTReadFile(std::string(KV_BIN_DIR) + "/mid/" + piece + ".mid");
            MTSetLoop(-1);
            MTSetPlayCount(1);
            starts.push_back(WaitForMusic());
            // The sounds of the pieces before are let go in the background.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            peak = std::max(peak, AnonymousKiB());
        }
        MTStop();
        state.counters["first_piece_MiB"] = static_cast<double>(opened - before) / 1024;
        state.counters["peak_MiB"] = static_cast<double>(peak - before) / 1024;
        state.counters["end_MiB"] = static_cast<double>(AnonymousKiB() - before) / 1024;
        std::sort(starts.begin(), starts.end());
        state.counters["start_ms_median"] = starts[starts.size() / 2];
        state.counters["start_ms_max"] = starts.back();
    }
}
BENCHMARK(BM_MusicMemoryOverAFlight)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 1); // measured without a sound card, like the tests
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
