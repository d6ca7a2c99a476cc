#include "platform/player_choices.h"

#include "base/file_io.h"
#include "platform/common/display_settings.h"
#include "window.h"

#include <optional>
#include <vector>

namespace {

// The bar's choice once changed in this run; display.ini is read only once.
std::optional<bool> barNow;

} // namespace

bool ReplayBarChosen() {
    return barNow ? *barNow : kvsdl::PlayerSettings().replayBar;
}

void KeepReplayBarChoice(bool shown) {
    barNow = shown;
    // Only the bar's line is rewritten; a file that cannot be read as display.ini is left alone.
    const std::string path = kvsdl::DisplaySettingsPath();
    std::vector<uint8_t> bytes;
    const int read = fileio::ReadFileStart(path, 64 * 1024 + 1, bytes);
    if (read != 0 && read != ENOENT) return;
    if (bytes.size() > 64 * 1024) return;
    const std::string text =
        kvsdl::UpdateReplayBarText(std::string(bytes.begin(), bytes.end()), shown);
    fileio::ReplaceFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool HudCountersChosen() {
    return kvsdl::PlayerSettings().hudCounters;
}
