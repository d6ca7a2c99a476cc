// kv_contactsheet OUTDIR: one PNG per picture sheet, at twice its size with its cell grid, for
// looking the game's pictures over without running it.
#include "images/images.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv_contactsheet OUTDIR\n");
        return 2;
    }
    try {
        assetgen::WriteContactSheets(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kv_contactsheet: %s\n", e.what());
        return 1;
    }
    return 0;
}
