#pragma once
// The play loop's former path, still included by the replay tools. The loop is the play screen.
#include "screens/play_screen.h"
