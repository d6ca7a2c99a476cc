#include "player/collisions.h"

BossTimerRecord BossTimer;
