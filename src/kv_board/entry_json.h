#pragma once
// An entry as the API answers it, and the name its replay is downloaded under: the routes and the
// submissions' answers both give it.
#include "kv_board/entry.h"

#include <nlohmann/json.hpp>

#include <string>

namespace board {

// Its fields (with its chart when asked and it has one).
nlohmann::json EntryObject(const Entry& e, bool withChart);
// The same as text.
std::string EntryJson(const Entry& entry, bool withChart);
// "replay_f-ID.kvr" or "replay_w-ID.kvr", as the game names its own.
std::string DownloadName(const Entry& e);

} // namespace board
