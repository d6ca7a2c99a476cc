// config.dat as the game loads and saves it, and as the settings dialog reads it.
#include "fuzz_folder.h"

#include "base/errors.h"
#include "config_state.h"
#include "persist/binary_file.h"
#include "persist/config.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::PutFile("config.dat", data, size);
    bool loaded = true;
    try {
        ConfigLoad();
    } catch (const LoadingAborted&) {
        loaded = false;
    }
    // Any file loads: a short one gives what it holds and the defaults for the rest.
    fuzz::Require(loaded && headless::MessageBoxes().empty(), "config.dat never stops the start");
    fuzz::Require(Difficulty >= 0 && Difficulty <= 2, "the difficulty indexes three columns");

    // The settings dialog reads the same file the same way.
    kvcfg::ConfigState dialog(ProgramFolder + "config.dat");
    fuzz::Require(dialog.Load().ok, "the dialog reads what the game reads");
    const kvcfg::Settings& shown = dialog.Values();
    fuzz::Require(shown.soundEffects == SoundEffectsOn && shown.music == MusicOn &&
                      (dialog.SelectedOption() == -1 ? Difficulty == 1 : Difficulty == shown.level),
                  "the game and the dialog agree on every value");

    ConfigSave();
    fuzz::Require(headless::MessageBoxes().empty(), "the file saves again");
    const std::vector<uint8_t> saved = ReadRecord(ProgramFolder + "config.dat", 6);
    fuzz::Require(ReadRecordStart(ProgramFolder + "config.dat", 7).size() == 6,
                  "a save leaves exactly the record");
    for (size_t i = 2; i < 6; ++i)
        fuzz::Require(saved[i] == (i / 2 * 2 + 2 <= size ? data[i] : 0xFF),
                      "the switches are kept as they were, or on where the file ended");
    return 0;
}
