#pragma once
// The stage state's former path, still included by the replay tools. It is a game record now.
#include "play/stage_state.h"
