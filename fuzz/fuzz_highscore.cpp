// highscore.dat as the game loads and saves it.
#include "fuzz_folder.h"

#include "base/errors.h"
#include "persist/binary_file.h"
#include "persist/highscore.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::PutFile("highscore.dat", data, size);
    SetDefaultHighScores();
    const auto defaults = HighScores;
    bool loaded = true;
    try {
        HighScoreLoad();
    } catch (const LoadingAborted&) {
        loaded = false;
    }
    // Any file loads: a short one gives the scores it holds whole and the defaults for the rest.
    fuzz::Require(loaded && headless::MessageBoxes().empty(),
                  "highscore.dat never stops the start");
    HighScoreSave();
    fuzz::Require(headless::MessageBoxes().empty(), "the file saves again");
    const std::vector<uint8_t> saved = ReadRecordStart(ProgramFolder + "highscore.dat", 61);
    fuzz::Require(saved.size() == 60, "a save leaves exactly the record");
    for (size_t k = 0; k < 15; ++k) {
        const int32_t expected =
            4 * k + 4 <= size ? GetInt32(std::vector<uint8_t>(data + 4 * k, data + 4 * k + 4), 0)
                              : defaults[k / 5][k % 5];
        fuzz::Require(GetInt32(saved, 4 * k) == expected, "the scores are kept as read");
    }
    return 0;
}
