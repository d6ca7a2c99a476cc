#pragma once
// The game's web build served at /play/: from a folder, with each file's type, caching by its name
// (a name that carries its content's hash is kept a year, any other is revalidated each time: an
// ETag and a 304 while it is the same), compressed for the clients that take it, and nothing
// outside the folder.
#include "kv_board/http_server.h"

#include <string>

namespace board {

// The routes of /play/ on `server`. Without a folder ("") /play/ answers 404 and says why.
void SetUpWebRoutes(http::Server& server, const std::string& folder);

// The folder to serve: `given` when set; else ../web/ beside the program (a build folder's, which
// `make web` fills), else the installed data folder's web/; "" when none is there.
std::string FindWebFolder(const std::string& given, const std::string& program);

} // namespace board
