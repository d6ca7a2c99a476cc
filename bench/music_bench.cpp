// What a change of music piece costs the game thread on the real sound library (SDL's silent
// audio driver, the real synthesizer): reading the next piece and starting it, alternating
// between two of the game's pieces so every iteration is a real change.
#include "base/sound.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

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

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 1); // measured without a sound card, like the tests
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
