#include "render/sprites.h"

void DrawWallParts() {}
void DrawEnemyParts() {}
void DrawEnemyShots() {}
