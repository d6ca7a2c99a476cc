#include "render/hud.h"

void DrawHud() {}
