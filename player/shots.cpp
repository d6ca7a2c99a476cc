/*
 * Holds a 24-slot player shot pool and the volley timing values. The fire and move functions have
 * empty bodies.
 */
#include "player/shots.h"

Pool<PlayerShot, 24> PlayerShots;

int32_t FireInterval = 2;
int32_t LastVolleyFrame = 0;

void FirePlayerShots() {}
void MovePlayerShots() {}
