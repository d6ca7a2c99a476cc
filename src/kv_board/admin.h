#pragma once
// kv_board admin: the host's moderation on the board's database, while the board runs.
#include <string>

namespace board {

// `args` after "admin"; `dataFolder` the default one. Returns the exit status.
int RunAdmin(int argc, char** argv, const std::string& dataFolder);

extern const char kAdminUsage[];

} // namespace board
