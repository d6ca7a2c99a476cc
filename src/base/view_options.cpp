/*
 * Defines the display choice; the ship's hit point starts hidden.
 */
#include "base/view_options.h"

bool ShipHitBoxShown = false;
