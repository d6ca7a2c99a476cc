#include "render/sprites.h"

void DrawWalls() {}
void DrawWallBosses() {}
void DrawLargeStructures() {}
void DrawEmplacements() {}
void DrawSmallObjects() {}
void DrawLargeCraft() {}
void DrawBosses() {}
void DrawMidSizeCraft() {}
void DrawSmallFliers() {}
