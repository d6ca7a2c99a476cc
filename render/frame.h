#pragma once
// The draw order's former path, still included by the replay tools. It is the play screen's now.
#include "screens/play_frame.h"
