/*
 * Builds the listing pages by asking the store for one page of rows and passing them to the page
 * renderers. The board, player and players pages share one fallback: when an offset past the end
 * finds no rows but the list has some, the offset moves to the last page and the store is asked a
 * second time. PlaceUrl turns a player's place on a board into the address of the page and row
 * that show it.
 */
#include "kv_board/listings.h"

#include "kv_board/pages.h"

namespace board {

namespace {

// The first row of the last page of `total` rows.
int64_t LastPage(int64_t total, int64_t rows) {
    // Rounds the last row's index down to a page start, e.g. total 45 with 20 rows a page gives 44
    // / 20 * 20 = 40; a total of 0 gives 0 rather than a negative offset. `rows` must be above
    // zero.
    return total == 0 ? 0 : (total - 1) / rows * rows;
}

} // namespace

std::string BoardPageAt(Store& store, const Category& category, int64_t offset) {
    int64_t total = 0;
    auto rows = store.Board(category, offset, kBoardPageRows, total);
    // An empty list keeps its offset, so an empty board still renders, at offset 0 or wherever it
    // was asked.
    if (rows.empty() && offset > 0 && total > 0) {
        offset = LastPage(total, kBoardPageRows);
        rows = store.Board(category, offset, kBoardPageRows, total);
    }
    return BoardPage(category, rows, offset, total);
}

std::string ReplayPageOf(Store& store, const Entry& entry, VideoOffer video,
                         const std::string& videoProblem, bool watch) {
    int64_t total = 0;
    // Only the board's top row is read, as the record each stage's split is set against; with an
    // empty board no record is passed.
    const auto top = store.Board(entry.category, 0, 1, total);
    return ReplayPage(entry, video, videoProblem, top.empty() ? nullptr : &top.front(), watch);
}

std::optional<std::string> PlayerPageAt(Store& store, const std::string& name, int64_t offset) {
    int64_t total = 0;
    auto entries = store.Player(name, offset, kPlayerPageRows, total);
    if (entries.empty() && offset > 0 && total > 0) {
        offset = LastPage(total, kPlayerPageRows);
        entries = store.Player(name, offset, kPlayerPageRows, total);
    }
    // After the fallback, no rows can only mean the player has none at all.
    if (entries.empty()) return std::nullopt;
    return PlayerPage(name, entries, offset, total);
}

std::optional<std::string> PlaceUrl(Store& store, const Category& category,
                                    const std::string& name) {
    const auto place = store.Place(category, name);
    if (!place) return std::nullopt;
    // The place's first value is rounded down to a page start (47 with 20 rows a page gives 40),
    // and its second names the row's anchor on that page.
    return "/boards/" + DifficultySlug(category.difficulty) + "/" + CategorySlug(category) +
           "?offset=" + std::to_string(place->first / kBoardPageRows * kBoardPageRows) + "#entry-" +
           std::to_string(place->second);
}

std::string RecentPageAt(Store& store, bool records, int64_t offset) {
    return RecentPage(store.Recent(records, offset, kRecentRows), records, offset);
}

std::string PlayersPageAt(Store& store, const std::string& search, int64_t offset) {
    int64_t total = 0;
    auto players = store.Players(search, offset, kPlayersRows, total);
    if (players.empty() && offset > 0 && total > 0) {
        offset = LastPage(total, kPlayersRows);
        players = store.Players(search, offset, kPlayersRows, total);
    }
    return PlayersPage(players, search, offset, total);
}

std::string FeedOf(Store& store, bool records) {
    return AtomFeed(store.Recent(records, 0, kRecentRows), records);
}

} // namespace board
