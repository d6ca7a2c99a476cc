#include "render/effects.h"

Pool<Explosion, 256> Explosions;
Pool<Effect, 512> Effects;
