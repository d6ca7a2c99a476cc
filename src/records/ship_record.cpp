/*
 * Defines the one ship record, which starts at the struct's default start values.
 */
#include "records/ship_record.h"

PlayerShipRecord PlayerShip;
