#pragma once
// The community's records in the board's database (names and their keys, hidden entries, the
// host's log, address bans, the seeds near copies are looked for by), with a schema version of
// their own beside the entries' own, so that either grows without the other.
#include "kv_board/database.h"
#include "kv_board/entry.h"

#include <string>

namespace board {

// Brings the community's tables up to date, inside the store's own migration transaction.
void MigrateCommunity(DbConnection& c, Dialect dialect);

// The entry's board after its visibility changed: the player's best and the board's size, and
// which entries were a new record when they came, among those shown.
void RecomputeBoard(DbConnection& c, const Category& category, const std::string& name);

} // namespace board
