#include "enemies/parts.h"

Pool<EnemyPart, 32> EnemyParts;
