/*
 * Holds the one boss timer record; it starts hidden with BossIndex -1.
 */
#include "records/boss_timer.h"

BossTimerRecord BossTimer;
