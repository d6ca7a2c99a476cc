#pragma once
// The picture of the star field.
#include "play/stars.h"

void DrawStars();
