/*
 * The player ship and player shot draw passes have empty bodies here.
 */
#include "render/sprites.h"

void DrawPlayerShip() {}
void DrawPlayerShots() {}
