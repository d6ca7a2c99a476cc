#pragma once
// The enemy part kinds: an armed part's kind picks its size, its behaviour and its picture. A kind
// number without a name here is still valid (a 0 x 0 part that does nothing), so the field holding
// it stays a plain int.
#include <cstdint>

enum PartKind : int32_t {
    kPartCannon = 0,       // the stage-1 and stage-3 bosses' guns; hit zones have this kind too
    kPartTwinTurret = 1,   // two parallel bullets as it spins
    kPartSpinningRing = 2, // no behaviour; nothing creates it
    kPartRoverHolder = 3,  // the armoured rover's holder, no behaviour
    kPartUnpictured = 4,   // no behaviour and no picture; nothing creates it
    kPartSpreadGun = 5,    // nothing creates it
    kPartFourGun = 6,      // nothing creates it
    kPartLeftArm = 7,      // the opening pod's arms, no behaviour
    kPartRightArm = 8,
    kPartMine = 9, // no behaviour; nothing creates it
    // Wall turrets (50..99): work slot 15 may draw them at double size.
    kPartThreePhaseGun = 50,    // the fortress's gun
    kPartShellBaseTurret = 51,  // no behaviour
    kPartQuadBaseTurret = 52,   // no behaviour
    kPartTwinColumnTurret = 53, // no behaviour
    kPartColumnSpinner = 54,    // no picture; nothing creates it
    kPartFirstWallTurret = 50,
    kPartLastWallTurret = 99,
};
