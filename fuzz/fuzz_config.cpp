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
    // Six bytes or more load (the rest is never read); fewer are reported, in one box.
    fuzz::Require(loaded == (size >= 6), "config.dat loads exactly when it holds three values");
    fuzz::Require(headless::MessageBoxes().size() == (loaded ? 0u : 1u), "one box for a failure");
    if (loaded) {
        fuzz::Require(Difficulty >= 0 && Difficulty <= 2, "the difficulty indexes three columns");
        ConfigSave();
        fuzz::Require(headless::MessageBoxes().empty(), "the file saves again");
        const std::vector<uint8_t> saved = ReadRecord(ProgramFolder + "config.dat", 6);
        for (size_t i = 2; i < 6; ++i)
            fuzz::Require(saved[i] == data[i], "the switches are kept as they were");
    }

    kvcfg::ConfigState dialog(ProgramFolder + "config.dat");
    dialog.Load();
    const int option = dialog.SelectedOption();
    fuzz::Require(option >= -1 && option < kvcfg::kLevelCount, "an option button or none");
    return 0;
}
