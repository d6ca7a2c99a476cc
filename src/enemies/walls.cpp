// Walls and the enemies that ride them: emplacements with a turret part they steer and fire
// from, and the slab that follows the walls by itself.
#include "base/shell_flags.h"
#include "enemies/behaviour_kit.h"
#include "enemies/behaviours.h"
#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/part_kinds.h"
#include "enemies/parts.h"
#include "enemies/wall_slots.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/ship_record.h"
#include "records/stage_state.h"

#include <cstdlib>

using kit::AimWhole;
using kit::Rnd;
using kit::Turn;
using kit::Wrap;

namespace {

// A point offset from (x, y) by one or two polar steps, added in order.
struct Point {
    float x, y;
};
// Adds PolarOffset's dx and dy to the point; callers nest two Steps to go sideways from the centre
// first and then out along the gun.
Point Step(Point p, int32_t angle, float length) {
    const Offset o = PolarOffset(angle, length);
    return {p.x + o.dx, p.y + o.dy};
}

// ---- Walls (900..999) ----------------------------------------------------------------------

void Wall(Enemy& e, int32_t param) {
    // Only param 0 walls scroll and spawn; any other param leaves the wall where it is, since the
    // movement pass skips walls.
    if (param != 0) return;
    e.VX = 0;
    e.VY = WallScrollSpeed; // for reference only: the pass does not move walls
    e.Y += WallScrollSpeed;
    // The flag limits the spawn to the first frame past 240, and it is set even when NextWall is
    // negative, so no later try is made. For example, a wall reaching 250 has an overshoot of 10,
    // so its successor lands near -230, 480 higher. Its RemoveOffscreen of -1 is nonzero, so the
    // pass frees it once it goes past the playfield by more than its height.
    if (e.Y >= 240 && e.Work[wall::kSuccessorSpawned] == 0) {
        // The successor goes one wall height above, on a whole pixel.
        if (NextWall >= 0)
            SpawnEnemy({.Type = kEnemyWall + NextWall,
                        .X = 320,
                        .Y = static_cast<float>(RoundEven(e.Y - 240) - 240),
                        .HitPoints = 1,
                        .ScoreValue = 1,
                        .RemoveOffscreen = -1});
        e.Work[wall::kSuccessorSpawned] = 1;
    }
}

// ---- Beam tank (51) ------------------------------------------------------------------------
// A gun that swings to a fixed heading and then streams beam bullets along it.
void BeamAlongFacing(const Enemy& e) {
    // The beam starts 48 out along Facing and flies along it at speed 12, one shot on each frame
    // the caller fires.
    const Offset o = PolarOffset(e.Facing, 48);
    FireShot(
        {.Kind = kShotMedium, .X = e.X + o.dx, .Y = e.Y + o.dy, .Angle = e.Facing, .Speed = 12});
}

void BeamTank(Enemy& e, int32_t param, int32_t t) { // type 51
    auto& w = e.Work;
    // Only params 0 and 1 exist. Param 0 comes in moving right and swings its gun from 0 toward
    // 324; param 1 comes in moving left and swings from 180 toward 216.
    if (param != 0 && param != 1) return;
    if (t == 0) {
        w[beam_tank::kStopped] = 0;
        e.Facing = param == 0 ? 0 : 180;
        e.VX = param == 0 ? 6.0f : -6.0f;
        w[beam_tank::kHeading] = param == 0 ? 324 : 216;
    }
    if (w[beam_tank::kStopped] == 0) {
        // Driving lasts from t 0 to 16: the pass moves it 6 a frame for those 17 frames, 102
        // pixels in all, and at t 17 the zeroed velocity holds it still.
        if (t > 16) {
            e.VX = 0;
            w[beam_tank::kStopped] = 1;
        }
    } else if (std::abs(e.Facing - w[beam_tank::kHeading]) < 3) {
        BeamAlongFacing(e);
    } else {
        // Param 0 turns by -2 and param 1 by +2 each frame, with the sum passed through Wrap.
        e.Facing = Wrap(e.Facing + (param == 0 ? -2 : 2));
    }
}

// ---- Turret emplacements (52..54) ----------------------------------------------------------
// Types 52..54: the turret in slot 0 sits on the base and aims at the ship while it lives; its
// loss drops the base's shield. Returns the turret, or nullptr when the emplacement does nothing
// more this frame.
EnemyPart* PlaceTurret(Enemy& e) {
    // With no parts left the turret is gone: the state becomes vulnerable, dropping the shield,
    // and the emplacement stops steering and firing on every frame from then on.
    if (e.PartCount <= 0) {
        e.State = kEnemyVulnerable;
        return nullptr;
    }
    // A turret that found the part pool full was never made; there is nothing to steer.
    const int32_t slot = e.PartSlots[emplacement::part::kTurret];
    if (slot < 0) return nullptr;
    EnemyPart& turret = EnemyParts[slot];
    turret.X = e.X;
    turret.Y = e.Y;
    // The turret is moved onto the base before it aims, so AimWhole works from this frame's
    // position.
    turret.Facing = AimWhole(turret.X, turret.Y);
    return &turret;
}

void ShellBase(Enemy& e, int32_t param, int32_t t) { // type 52
    auto& w = e.Work;
    if (param < 0 || param > 2) return;
    if (t == 0) {
        e.VX = e.VY = 0;
        e.Frame = param + 1;
        w[shell_base::kShellsLeft] = 3;
    }
    const EnemyPart* turret = PlaceTurret(e);
    if (!turret) return;
    const int32_t f = turret->Facing;
    // Chances come every 20 frames of the global FrameCounter, not of this enemy's age. Each is
    // taken only when Rnd(2, 12) is above 6, and the large shell leaves 48 out along the turret's
    // facing at speed 6.
    if (w[shell_base::kShellsLeft] > 0 && FrameCounter % 20 == 0 && Rnd(2, 12) > 6) {
        const Point p = Step({turret->X, turret->Y}, f, 48);
        FireShot({.Kind = kShotLarge, .X = p.x, .Y = p.y, .Angle = f, .Speed = 6});
        w[shell_base::kShellsLeft] -= 1;
    }
}

void TwinColumnTank(Enemy& e, int32_t param, int32_t t) { // type 53
    auto& w = e.Work;
    if (param != 0 && param != 1) return;
    // Setup runs at t 0 and again at t 1. Facing is reset here, but the shots follow the turret's
    // facing, not this one.
    if (t <= 1) {
        w[twin_column_tank::kStopped] = 0;
        e.Facing = 0;
        e.VX = param == 0 ? 6.0f : -6.0f;
        e.Frame = param == 0 ? 2 : 3;
    }
    // Only drives, even with its turret gone; the turret rule starts once it stops.
    if (w[twin_column_tank::kStopped] == 0) {
        if (t > 16) {
            e.VX = 0;
            w[twin_column_tank::kStopped] = 1;
        }
        return;
    }
    const EnemyPart* turret = PlaceTurret(e);
    if (!turret) return;
    const int32_t f = turret->Facing;
    // Every 40 frames of FrameCounter it fires two columns of 8 small shots. Each column starts 12
    // to one side of the tank (f + 90 or f - 90), then 48 out along f + 15 or f - 15, and flies
    // along that angle, so the two columns splay 30 degrees apart.
    if (FrameCounter % 40 == 0) {
        const Point a = Step(Step({e.X, e.Y}, f + 90, 12), f + 15, 48);
        FireColumn({.Kind = kShotSmall,
                    .X = a.x,
                    .Y = a.y,
                    .Angle = f + 15,
                    .Speed = 16,
                    .Count = 8,
                    .Step = 1});
        const Point b = Step(Step({e.X, e.Y}, f - 90, 12), f - 15, 48);
        FireColumn({.Kind = kShotSmall,
                    .X = b.x,
                    .Y = b.y,
                    .Angle = f - 15,
                    .Speed = 16,
                    .Count = 8,
                    .Step = 1});
    }
}

void QuadBase(Enemy& e, int32_t param, int32_t t) { // type 54
    auto& w = e.Work;
    if (param != 0) return;
    if (t == 0) {
        e.VX = e.VY = 0;
        e.Frame = 1;
        w[quad_base::kVolleysLeft] = 3;
    }
    const EnemyPart* turret = PlaceTurret(e);
    if (!turret) return;
    const int32_t f = turret->Facing;
    // Volley chances come every 35 FrameCounter frames and are taken when Rnd(2, 12) is above 5.
    // Two of the four large shells fly parallel along f, from 48 out and 16 to either side; the
    // other two leave from 6 to either side and fly along f + 25 and f - 25.
    if (w[quad_base::kVolleysLeft] > 0 && FrameCounter % 35 == 0 && Rnd(2, 12) > 5) {
        const Point gun{turret->X, turret->Y};
        const Point a = Step(Step(gun, f, 48), f + 90, 16);
        FireShot({.Kind = kShotLarge, .X = a.x, .Y = a.y, .Angle = f, .Speed = 6});
        const Point b = Step(Step(gun, f, 48), f - 90, 16);
        FireShot({.Kind = kShotLarge, .X = b.x, .Y = b.y, .Angle = f, .Speed = 6});
        const Point c = Step(Step(gun, f + 90, 6), f + 25, 48);
        FireShot({.Kind = kShotLarge, .X = c.x, .Y = c.y, .Angle = f + 25, .Speed = 6});
        const Point d = Step(Step(gun, f - 90, 6), f - 25, 48);
        FireShot({.Kind = kShotLarge, .X = d.x, .Y = d.y, .Angle = f - 25, .Speed = 6});
        w[quad_base::kVolleysLeft] -= 1;
    }
}

// ---- Side gun (56) -------------------------------------------------------------------------

void SideGun(Enemy& e, int32_t param, int32_t t) { // type 56
    auto& w = e.Work;
    if (param != 0) return;
    if (t == 0) {
        w[side_gun::kFired] = 0;
        e.Frame = 1;
    }
    // The volley waits until Y passes a third of PlayfieldHeight, and kFired keeps it to one.
    if (w[side_gun::kFired] == 0 && e.Y > PlayfieldHeight / 3) {
        // Three reaiming shots leave from 8 left of the centre at 135, 180 and 225 degrees, and
        // three from 8 right at 45, 0 and 315, all at Y - 4.
        for (int32_t angle : {135, 180, 225})
            FireShot(
                {.Kind = kShotReaiming, .X = e.X - 8, .Y = e.Y - 4, .Angle = angle, .Speed = 12});
        for (int32_t angle : {45, 0, 315})
            FireShot(
                {.Kind = kShotReaiming, .X = e.X + 8, .Y = e.Y - 4, .Angle = angle, .Speed = 12});
        w[side_gun::kFired] = 1;
    }
}

// ---- Beam turret (57) ----------------------------------------------------------------------

void BeamTurret(Enemy& e, int32_t param, int32_t t) { // type 57
    // Params 0 to 7 give headings 0, 45, ..., 315 from a start at 90. Param 2 is already on its
    // heading and fires from its first frame.
    if (param < 0 || param > 7) return;
    if (t <= 1) {
        e.Facing = 90;
        e.Work[beam_turret::kHeading] = 45 * param;
    }
    // It turns toward the heading through TurnToward with a step of 5 until the plain gap is under
    // 3, then fires a beam each frame.
    if (std::abs(e.Facing - e.Work[beam_turret::kHeading]) < 3)
        BeamAlongFacing(e);
    else
        e.Facing = kit::TurnToward(e.Facing, e.Work[beam_turret::kHeading], 5);
}

// ---- Slab (114) ----------------------------------------------------------------------------
// Slab: rides the walls (param 0) or climbs away (param 1); it keeps no work slots.
void Slab(Enemy& e, int32_t param) { // type 114
    // Param 0 takes the scroll speed as its velocity, so the pass carries it at the walls' pace.
    if (param == 0) {
        e.VX = 0;
        e.VY = WallScrollSpeed;
    } else if (param == 1) {
        e.VX = 0;
        // While Y is above a sixth of PlayfieldHeight it climbs at a steady 3; past that line it
        // speeds up by 0.5 each frame. Any other param keeps the velocity it had.
        if (e.Y > PlayfieldHeight / 6)
            e.VY = -3;
        else
            e.VY -= 0.5f;
    }
}

// ---- Ring tower (151) ----------------------------------------------------------------------

void RingTower(Enemy& e, int32_t param, int32_t t) { // type 151
    auto& w = e.Work;
    if (param != 0) return;
    if (t == 0) {
        w[ring_tower::kPicture] = 1;
        w[ring_tower::kStopped] = 0;
        e.VX = 0;
        e.VY = 12;
    }
    // VY starts at 12 and loses 1 a frame, so the pass moves it 11, 10, ..., 1 over t 0 to 10, 66
    // pixels of its own. At t 12 VY is 0 and it is marked stopped.
    if (w[ring_tower::kStopped] == 0) {
        if (e.VY > 0)
            e.VY -= 1;
        else
            w[ring_tower::kStopped] = 1;
        return;
    }
    // Since t counts from spawn, rings come at t 25, 50 and so on. Each ring has Rnd(8, 15) ways
    // of shells at speed 6 from Y + 6; every 50th frame also adds a speed-2 homing shot aimed with
    // AimWhole.
    if (t % 25 == 0)
        FireRing({.Kind = kShotShell, .X = e.X, .Y = e.Y + 6, .Speed = 6, .Ways = Rnd(8, 15)});
    if (t % 50 == 0)
        FireShot({.Kind = kShotHoming,
                  .X = e.X,
                  .Y = e.Y + 6,
                  .Angle = AimWhole(e.X, e.Y + 6),
                  .Speed = 2});
}

// ---- Fortress (152) ------------------------------------------------------------------------

void Fortress(int32_t index, Enemy& e, int32_t param, int32_t t) { // type 152
    auto& w = e.Work;
    if (param != 0) return;
    if (t == 0) {
        e.VX = e.VY = 0;
        w[fortress::kSweepStep] = 2 * Turn(90, AimWhole(e.X - 2, e.Y - 41));
        w[fortress::kZonesMade] = 0;
        w[fortress::kTurretMade] = 0;
    }
    // The turret waits until Y is above 0. A negative slot from a full pool is stored as it is and
    // leaves the sweeping branch below idle.
    if (w[fortress::kTurretMade] == 0) {
        if (e.Y > 0) {
            e.PartSlots[fortress::part::kTurret] = CreateEnemyPart({.Kind = kPartThreePhaseGun,
                                                                    .Variant = 99,
                                                                    .X = e.X - 2,
                                                                    .Y = e.Y - 41,
                                                                    .Owner = index,
                                                                    .HitPoints = 50,
                                                                    .ScoreValue = 600});
            e.PartCount = 1;
            w[fortress::kTurretMade] = 1;
        }
    } else if (e.PartCount <= 0) {
        // Both zones are made once, centred on the fortress at Y + 46 (70 by 30) and Y - 36 (92 by
        // 92). The vulnerable state is set again every frame.
        if (w[fortress::kZonesMade] == 0) {
            e.PartSlots[fortress::part::kLowerZone] = CreateEnemyPart({.HitZone = 1,
                                                                       .X = e.X,
                                                                       .Y = e.Y + 46,
                                                                       .Owner = index,
                                                                       .HitWidth = 70,
                                                                       .HitHeight = 30});
            e.PartSlots[fortress::part::kUpperZone] = CreateEnemyPart({.HitZone = 1,
                                                                       .X = e.X,
                                                                       .Y = e.Y - 36,
                                                                       .Owner = index,
                                                                       .HitWidth = 92,
                                                                       .HitHeight = 92});
            w[fortress::kZonesMade] = 1;
        }
        e.State = kEnemyVulnerable;
    } else if (e.PartSlots[fortress::part::kTurret] >= 0) {
        // A turret lost to a full part pool cannot sweep or fire.
        EnemyPart& turret = EnemyParts[e.PartSlots[fortress::part::kTurret]];
        turret.X = e.X - 2;
        turret.Y = e.Y - 41;
        turret.Facing = Wrap(turret.Facing + w[fortress::kSweepStep]);
        // The step's sign flips on the frame the facing equals 90 or 270, turning the sweep back.
        if (turret.Facing == 270 || turret.Facing == 90)
            w[fortress::kSweepStep] = -w[fortress::kSweepStep];
        // Every 10 frames of t it fires a trailing shot at speed 8 from 55 out along the facing.
        if (t % 10 == 0) {
            const Point p = Step({turret.X, turret.Y}, turret.Facing, 55);
            FireShot(
                {.Kind = kShotTrailing, .X = p.x, .Y = p.y, .Angle = turret.Facing, .Speed = 8});
        }
    }
}

// ---- Falling block (153) -------------------------------------------------------------------
// Falling block: falls ever faster; it keeps no work slots.
void FallingBlock(Enemy& e, int32_t param) { // type 153
    // Each frame adds the scroll speed to VY, so the fall speeds up by that much a frame before
    // the pass moves it.
    if (param != 0) return;
    e.VX = 0;
    e.VY += WallScrollSpeed;
}

} // namespace

void UpdateWallFamily(int32_t index, int32_t param) {
    Enemy& e = Enemies[index];
    // t is the enemy's age in frames, 0 on the spawn frame; the setups keyed on t 0 depend on
    // this.
    const int32_t t = FrameCounter - e.SpawnFrame;
    // Rows marked Wall all go to Wall, whatever their type number. Types not listed below do
    // nothing.
    if (EnemyTypeOf(e.Type).Wall) {
        Wall(e, param);
        return;
    }
    switch (e.Type) {
    case kEnemyBeamTank:
        BeamTank(e, param, t);
        break;
    case kEnemyShellBase:
        ShellBase(e, param, t);
        break;
    case kEnemyTwinColumnTank:
        TwinColumnTank(e, param, t);
        break;
    case kEnemyQuadBase:
        QuadBase(e, param, t);
        break;
    case kEnemySideGun:
        SideGun(e, param, t);
        break;
    case kEnemyBeamTurret:
        BeamTurret(e, param, t);
        break;
    case kEnemySlab:
        Slab(e, param);
        break;
    case kEnemyRingTower:
        RingTower(e, param, t);
        break;
    case kEnemyFortress:
        Fortress(index, e, param, t);
        break;
    case kEnemyFallingBlock:
        FallingBlock(e, param);
        break;
    default:
        break;
    }
}
