#pragma once
// The pages and the score chart, or the server's plain stand-in for them while they are missing
// from the tree.
#if __has_include("tools/board/pages.h") && __has_include("tools/board/score_chart.h")
#include "tools/board/pages.h"
#include "tools/board/score_chart.h"
#else
#include "tools/board/pages_standin.h"
#endif
