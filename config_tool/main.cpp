// kv_cfg: edits config.dat in the current directory (the game's folder when started from there).
#include "config_state.h"
#include "dialog.h"

#include <iostream>

int main() {
    kvcfg::SetUpDialogFont();
    kvcfg::ConfigState state("config.dat");
    const kvcfg::FileResult loaded = state.Load();
    if (!loaded.ok) {
        kvcfg::ShowError(loaded.message);
        return 1;
    }
    if (!loaded.message.empty()) std::cerr << "kv_cfg: " << loaded.message << '\n';
    return kvcfg::RunConfigDialog(state);
}
