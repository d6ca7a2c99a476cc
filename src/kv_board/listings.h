#pragma once
// The pages that list entries, read from the store: a board's page at an offset, a player's
// entries a page at a time. A page past the end of its list shows the list's last page.
#include "kv_board/pages.h"
#include "kv_board/store.h"

#include <optional>
#include <string>

namespace board {

std::string BoardPageAt(Store& store, const Category& category, int64_t offset);
// A replay's page, with each stage's split against its board's record (`watch`: with the link
// that plays it in the web build).
std::string ReplayPageOf(Store& store, const Entry& entry, VideoOffer video,
                         const std::string& videoProblem, bool watch = false);
// nullopt when the player has no entry.
std::optional<std::string> PlayerPageAt(Store& store, const std::string& name, int64_t offset);
// The address of the board's page that holds the player's best, at its row; nullopt when the
// player is not on the board.
std::optional<std::string> PlaceUrl(Store& store, const Category& category,
                                    const std::string& name);

// The newest entries, or the new records; the players whose name holds `search`.
std::string RecentPageAt(Store& store, bool records, int64_t offset);
std::string PlayersPageAt(Store& store, const std::string& search, int64_t offset);
std::string FeedOf(Store& store, bool records);

} // namespace board
