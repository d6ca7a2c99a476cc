#include "enemies/enemy_shots.h"

Pool<EnemyShot, 768> EnemyShots;
