#pragma once
// The enemy types and their table: what an enemy's type number decides, from its sprite size to
// its death sequence. Every other folder asks the row, never the number's range.
#include <array>
#include <cstdint>

// Every enemy type with a row of its own. A type number without one is still valid (it gets a
// 0 x 0 sprite and what its number's range decides), so the field holding it stays a plain int.
enum EnemyType : int32_t {
    // Small fliers (0..49).
    kEnemyDiver = 0,
    kEnemyCircler = 1,
    kEnemyDasher = 2,
    kEnemyWeaver = 3,
    kEnemyWanderer = 4,
    kEnemySatellite = 5, // rides a formation leader
    kEnemySpinner = 6,
    kEnemyDrifter = 7,
    kEnemyTracker = 8,
    kEnemyCurvingGunner = 9,
    kEnemyUTurner = 10,
    kEnemyOpener = 11,
    kEnemyHoverer = 12, // no behaviour: stays where it is put
    kEnemySideRunner = 13,
    kEnemySideBraker = 14,
    kEnemyTumbler = 15,
    kEnemyFormationLeader = 16,
    kEnemyRisingHunter = 17,
    kEnemyMarker = 18, // no sprite, no behaviour
    kEnemyGlider = 19, // no behaviour: keeps the velocity it is given
    // Wall-bound emplacements (50..98).
    kEnemyWallGun = 50, // no behaviour: rides the walls
    kEnemyBeamTank = 51,
    kEnemyShellBase = 52,
    kEnemyTwinColumnTank = 53,
    kEnemyQuadBase = 54,
    kEnemyWallHatch = 55, // no behaviour: rides the walls
    kEnemySideGun = 56,
    kEnemyBeamTurret = 57,
    kEnemySeeker = 99,
    // Mid-size craft (100..149).
    kEnemyGunship = 100,
    kEnemyHeavyGunship = 101,
    kEnemyBeamGunship = 102,
    kEnemyTurretCarrier = 103,
    kEnemyArmouredRover = 104, // params 1 and 2: the armoured holder
    kEnemyEmptyHull = 105,     // no hit box, no behaviour
    kEnemyTwinMuzzleCraft = 110,
    kEnemyRingCruiser = 111,
    kEnemyCurvingCraft = 112,
    kEnemyOpeningPod = 113,
    kEnemySlab = 114, // not wall-bound: follows the walls by its own behaviour
    kEnemyRisingCarrier = 115,
    kEnemyRisingGunship = 116,
    kEnemyBeamCruiser = 117,
    kEnemyMidBoss = 149, // stage 4
    // Large wall-bound structures (150..199).
    kEnemyBlockhouse = 150, // no behaviour: rides the walls
    kEnemyRingTower = 151,
    kEnemyFortress = 152,
    kEnemyFallingBlock = 153,
    // Bosses (200..299).
    kEnemyStage1Boss = 200,
    kEnemyStage2Boss = 201,
    kEnemyStage3Boss = 202,
    kEnemyFinalBoss = 203,
    kEnemyBossMarker = 204, // no sprite, no behaviour
    kEnemyHarasser = 205,   // stage 4; not a boss for the time limit
    kEnemyBossShadow = 206, // the harasser's picture, no behaviour
    kEnemyWallBoss = 250,   // drawn, but has no row: 0 x 0
    // Small animated objects (300..399).
    kEnemySmallRock = 300,
    kEnemyLargeRock = 301,
    kEnemyLastSmallObject = 399,
    // Large craft (400..499).
    kEnemyCarrierHulk = 400, // no behaviour
    kEnemySideCruiser = 401,
    // Walls: type kEnemyWall + n is wall n.
    kEnemyWall = 900,
    kEnemyLastWall = 999,
};

// The behaviour family UpdateEnemies runs for a type; each family picks its types' own steps.
enum class EnemyBehaviour : uint8_t {
    kNone, // keeps the velocity it is given
    kSmallFlier,
    kWallFamily,
    kMidSizeCraft,
    kStage1Boss,
    kStage2Boss,
    kStage3Boss,
    kFinalBoss,
    kPhaseEnemy,
};

// What the dying-enemy pass plays before it frees the record.
enum class DeathSequence : uint8_t {
    kNone,       // stays Dying
    kSmall,      // freed at once with a small explosion
    kMidSize,    // 60 frames of explosions
    kBoss,       // 200 frames of explosions; ends the stage
    kLargeCraft, // 100 frames of explosions
};

// One part an enemy type creates at spawn, offset (Dx, Dy) from the spawn point.
struct EnemyPartEntry {
    bool Zone = false; // hit zone of Width x Height; otherwise an armed part
    int32_t Kind = 0;
    int32_t Variant = 0;
    int32_t Dx = 0;
    int32_t Dy = 0;
    int32_t HitPoints = 0;
    int32_t Score = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool Held = false; // inactive until its owner activates it
};

struct EnemyTypeRow {
    int32_t Width = 0, Height = 0;       // drawn size
    int32_t HitWidth = 0, HitHeight = 0; // hit box
    int32_t Start = 0;                   // first Facing and Frame
    int32_t Limit = 0;                   // MaxFrame
    std::array<EnemyPartEntry, 4> Parts{};
    int32_t PartCountAtSpawn = 0; // entries of Parts in use, in PartSlots order
    int32_t PartCount = 0;        // armed parts the enemy starts with
    int32_t BossSeconds = 0;      // boss time limit
    EnemyBehaviour Behaviour = EnemyBehaviour::kNone;
    // What the type number's range decides (a type without a row of its own gets its range's).
    bool WallBound = false;       // rides the walls; never hits the ship's body
    bool Wall = false;            // always Shielded and never moved by the update pass
    bool HardHitPoints = false;   // HARD raises its hit points by a quarter
    bool StartsBossTimer = false; // spawning it starts the boss time limit
    bool KillClearsShots = false; // shooting it down clears every enemy shot
    DeathSequence Death = DeathSequence::kNone;
    bool DeathRing = false; // its small death adds a ring of effects
    // Type-specific turns of the death sequence.
    bool DeathLetsStageGoOn = false; // marks the stage scratch value the stage-4 script waits on
    bool DeathSpeedsStars = false;   // the stars race away while it burns
};

// The row of `type`: its own, or for a number without one the range's (0 x 0, no behaviour;
// walls 640 x 480).
const EnemyTypeRow& EnemyTypeOf(int32_t type);
