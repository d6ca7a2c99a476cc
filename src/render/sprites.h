#pragma once
// The sprite passes of a play frame, in the order the frame draws them. Each walks its pool from
// index 0 and skips records not in use.

void DrawWalls();           // enemies of types 900..913
void DrawWallBosses();      // type 250
void DrawLargeStructures(); // types 150..152
void DrawEmplacements();    // types 50..57
void DrawWallParts();       // part kinds 50..53
void DrawSmallObjects();    // types 300..399 (animated rocks)
void DrawLargeCraft();      // types 400 and 401
void DrawBosses();          // types 200..206
void DrawMidSizeCraft();    // types 100..117 and 149
void DrawSmallFliers();     // types 0..19 and 99
void DrawEnemyParts();      // part kinds 0..9
void DrawPlayerShip();      // the ship, its flame (and on the launch pad its platform)
void DrawPlayerShots();
void DrawEnemyShots();
