/*
 * Defines the one global PlayerShip record that the header declares.
 */
#include "play/ship_record.h"

PlayerShipRecord PlayerShip;
