// The replay list's checker for the tests: the game's check of one replay for the list, on the
// headless platform, started as kv starts its own copies (`--check-replay FILE`).
#include "screens/replay_library.h"

#include <string>

int main(int argc, char** argv) {
    if (argc < 3 || std::string(argv[1]) != "--check-replay") return 2;
    for (int f = 2; f < argc; ++f)
        CheckReplayForList(argv[f]);
    return 0;
}
