#pragma once
// The board's HTTP service: the pages, the JSON API and the submissions, on the server of
// http_server.h.
#include "kv_board/community.h"
#include "kv_board/live_board.h"
#include "kv_board/store.h"
#include "kv_board/verifier.h"
#include "kv_board/videos.h"

#include "kv_board/http_server.h"

#include <string>

namespace board {

// The routes on `server`, every request answered from `store` and submissions verified by
// `verifier`; sets the size and time limits of requests too. With `videos` (else nullptr) a
// replay's video can be asked for and watched. With a `webFolder` the game's web build is served
// at /play/ and every replay's page links to it.
// `community`: the caps on uploads and how near a copy may come. With `live` (else nullptr) the
// board takes live flights (live_routes.h) and its entries say which were flown live.
void SetUpRoutes(http::Server& server, Store& store, Verifier& verifier,
                 VideoMaker* videos = nullptr, const std::string& webFolder = "",
                 const CommunityOptions& community = {}, LiveBoard* live = nullptr);

// The community's routes: a player's own deletions and contact, the host's public log.
void SetUpCommunityRoutes(http::Server& server, Store& store, Community& community,
                          const std::function<void()>& changed);

// The host's pages at /host, behind `hostKey` (only set up when the host gives one).
void SetUpHostRoutes(http::Server& server, Community& community, const std::string& hostKey,
                     const std::function<void()>& changed);

} // namespace board
