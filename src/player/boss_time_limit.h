#pragma once
// The boss time limit counted down after the dying-enemy pass.
#include "records/boss_timer.h"

// Counts the boss's time down, once a second of frames; when it has run out, the boss dies where
// it is, without its parts and with the screen cleared of bullets.
void UpdateBossTimer();
