#pragma once
// The six sound-effect slots, by what plays them.
#include <cstdint>

enum SoundEffect : int32_t {
    kSoundEnemyDown = 1,     // an enemy destroyed, a burning wreck, a bullet event
    kSoundBlast = 2,         // a large explosion
    kSoundStageEvent = 3,    // an event of a stage's timeline
    kSoundEngineFlame = 4,   // the engine flame switched on, always twice at once
    kSoundShipHit = 5,       // the ship hit by an enemy or a bullet
    kSoundShieldRestore = 6, // a shield point restored
};
