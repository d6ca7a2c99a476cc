#pragma once
// The kinds of animated effects and of sparks.
#include <cstdint>

enum EffectKind : int32_t {
    kEffectSmallBlast = 0, // 24 pixels
    kEffectBlast = 1,      // 48 pixels
    kEffectLargeBlast = 2, // 96 pixels
    kEffectShotHit = 3,    // a player shot ends on a target
    kEffectBulletGone = 4, // an enemy bullet ends on the ship or is cleared
};

// Sparks: kinds 0..2 loop on a picture row each for their lifetime; the graze spark plays once.
enum SparkKind : int32_t {
    kSparkFirstLooping = 0,
    kSparkLastLooping = 2,
    kSparkGraze = 3,
};
