// kv_assetgen OUTDIR: writes every picture, MIDI piece and wave sound the game loads into
// OUTDIR/image, OUTDIR/mid and OUTDIR/wav. The output is the same on every run.
#include "audio/audio.h"
#include "images/images.h"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv_assetgen OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    try {
        assetgen::WriteImages(out);
        assetgen::WriteMusic(out);
        assetgen::WriteWaves(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kv_assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
