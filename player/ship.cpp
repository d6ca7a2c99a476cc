#include "player/ship.h"

PlayerShipRecord PlayerShip;
