/*
 * Defines the global BossTimer record for the play code.
 */
#include "play/boss_timer.h"

BossTimerRecord BossTimer;
