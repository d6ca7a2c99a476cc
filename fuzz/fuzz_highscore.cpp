// highscore.dat as the game loads and saves it.
#include "fuzz_folder.h"

#include "base/errors.h"
#include "persist/binary_file.h"
#include "persist/highscore.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::PutFile("highscore.dat", data, size);
    SetDefaultHighScores();
    bool loaded = true;
    try {
        HighScoreLoad();
    } catch (const LoadingAborted&) {
        loaded = false;
    }
    fuzz::Require(loaded == (size >= 60), "highscore.dat loads exactly when it holds 15 scores");
    fuzz::Require(headless::MessageBoxes().size() == (loaded ? 0u : 1u), "one box for a failure");
    if (loaded) {
        HighScoreSave();
        fuzz::Require(headless::MessageBoxes().empty(), "the file saves again");
        const std::vector<uint8_t> saved = ReadRecord(ProgramFolder + "highscore.dat", 60);
        fuzz::Require(std::equal(saved.begin(), saved.end(), data), "the scores are kept as read");
    }
    return 0;
}
