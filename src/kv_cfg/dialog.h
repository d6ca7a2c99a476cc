// The settings window: builds the widgets and wires them to a ConfigState.
#pragma once

#include <string>

namespace kvcfg {

class ConfigState;
class PlayerFiles;

// Registers the Japanese-capable font the dialog's labels use; call before any drawing.
void SetUpDialogFont();

// Shows a modal error box over whatever is on screen (and on standard error).
void ShowError(const std::string& message);

// Runs the dialog until OK, Cancel or closing the window ends it; returns the exit code.
int RunConfigDialog(ConfigState& state, PlayerFiles& files);

} // namespace kvcfg
