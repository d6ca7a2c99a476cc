#pragma once
// The picture of the star field.
#include "records/stars.h"

void DrawStars();
