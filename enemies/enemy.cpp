#include "enemies/enemy.h"

Pool<Enemy, 64> Enemies;
