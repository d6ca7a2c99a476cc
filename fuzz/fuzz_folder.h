#pragma once
// A program folder of the fuzz targets' own, in memory where the system has it, so that the
// readers run on real files as the game opens them.
#include "base/shell_flags.h"
#include "platform/headless/headless.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz {

inline const std::string& Folder() {
    // Kept for the whole run (never destroyed), since the clean-up at exit still needs it.
    static const std::string* const folder = [] {
        std::string pattern =
            access("/dev/shm", W_OK) == 0 ? "/dev/shm/kv_fuzz_XXXXXX" : "/tmp/kv_fuzz_XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        // The folder goes when the target ends, however it ends short of a crash.
        std::atexit([] { std::system(("rm -rf '" + Folder() + "'").c_str()); });
        return new std::string(pattern + "/");
    }();
    return *folder;
}

// A headless machine with no boxes yet whose program folder holds `name` with exactly these bytes.
inline void PutFile(const char* name, const uint8_t* data, size_t size) {
    static const bool once = [] {
        headless::Reset();
        headless::SetProgramDirectory(Folder());
        ProgramFolder = Folder();
        return true;
    }();
    (void)once;
    headless::ClearWindowTexts();
    std::FILE* f = std::fopen((Folder() + name).c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// Stops the target with a message when a reader breaks its own promise: libFuzzer keeps the
// input that did it.
inline void Require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

} // namespace fuzz
