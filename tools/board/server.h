#pragma once
// The board's HTTP service: the pages, the JSON API and the submissions, on cpp-httplib.
#include "tools/board/store.h"
#include "tools/board/verifier.h"

#include <httplib.h>

#include <string>

namespace board {

// The routes on `server`, every request answered from `store` and submissions verified by
// `verifier`; sets the size and time limits of requests too.
void SetUpRoutes(httplib::Server& server, Store& store, Verifier& verifier);

// An entry as the API answers it (with its chart when it has one).
std::string EntryJson(const Entry& entry, bool withChart);

} // namespace board
