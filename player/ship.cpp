/*
 * Defines the player ship record. The movement, invulnerability and death updates are empty.
 */
#include "player/ship.h"

PlayerShipRecord PlayerShip;

void MovePlayerShip() {}
void UpdateInvulnerability() {}
void UpdateShipDeath() {}
