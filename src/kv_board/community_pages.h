#pragma once
// The community's pages: a new name's key shown once, an entry taken off the boards (hidden by
// the host or deleted by its player) and the public log of the host's actions.
#include "kv_board/community.h"
#include "kv_board/entry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace board {

inline constexpr int64_t kModerationRows = 100;

// The first entry under a new name, with the name's player key, shown this once.
std::string NewKeyPage(const Entry& e, const std::string& key);
// An entry that left the boards: "hidden by the host: REASON", or deleted by its player.
std::string HiddenPage(const Entry& e, const HiddenState& state);
// The host's actions, newest first, a page at a time from `offset`.
std::string ModerationPage(const std::vector<ModerationAction>& actions, int64_t offset);
// What a hidden entry's page and answers say.
std::string HiddenText(const HiddenState& state);

} // namespace board
