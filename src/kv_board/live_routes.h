#pragma once
// The routes of the live flights: the fliers' posts, the list, each flight's page and the
// watchers' reads (doc/board.md, "Flying live" and "Watching live").
#include "kv_board/http_server.h"
#include "kv_board/live_board.h"

namespace board {

// `webBuild`: the game's web build is served at /play/, so a flight's page offers Watch live.
void SetUpLiveRoutes(http::Server& server, LiveBoard& live, bool webBuild);

} // namespace board
