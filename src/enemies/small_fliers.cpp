// The small fliers: short-lived craft that swoop, weave, turn toward the ship and fire a few
// shots. Every random number is drawn in the order listed and only on the frames listed: replays
// depend on it, so draws that feed one call are taken into locals first.
#include "base/shell_flags.h"
#include "enemies/behaviour_kit.h"
#include "enemies/behaviours.h"
#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/small_flier_slots.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/ship_record.h"

#include <cmath>
#include <cstdlib>

using kit::Aim;
using kit::RFloat;
using kit::Rnd;
using kit::Rndf;
using kit::Turn;
using kit::Wrap;

namespace {

// The true value for int16_t flags such as RemoveOffscreen, stored with all bits set rather than
// as 1.
constexpr int16_t kTrue = -1;

// Overwrites both velocity components with the polar offset for the given angle and speed, so any
// earlier VX or VY is lost; Facing and Speed are left as they are.
void SetPolarVelocity(Enemy& e, int32_t angle, float speed) {
    const Offset o = PolarOffset(angle, speed);
    e.VX = o.dx;
    e.VY = o.dy;
}
// A shot at the ship, off the aim by a random spread, at a random speed.
struct AimedSpread {
    int32_t Kind = kShotSmall;
    // Rnd draws a whole number of degrees from this range, which is added to the aim.
    int32_t SpreadFrom = 0, SpreadTo = 0; // degrees off the aim, whole
    float SpeedFrom = 0, SpeedTo = 0;
};

// The spread is drawn before the speed.
void FireAimedSpread(const Enemy& e, const AimedSpread& shot) {
    // Computing the aim draws no random number, so each call makes exactly two draws.
    const float aim = Aim(e.X, e.Y);
    // The whole-degree offset is added to the float aim and rounded once by RFloat; for example,
    // an aim of 87.6 and a draw of -3 give RFloat(84.6).
    const int32_t angle = RFloat(aim + static_cast<float>(Rnd(shot.SpreadFrom, shot.SpreadTo)));
    const float speed = Rndf(shot.SpeedFrom, shot.SpeedTo);
    // Fields not named in the initializer keep FireShot's defaults.
    FireShot({.Kind = shot.Kind, .X = e.X, .Y = e.Y, .Angle = angle, .Speed = speed});
}

// Each flier names its work slots in a small namespace of its own, with what each slot holds for
// which params (a family of params is a flight of its own); a slot a flier does not name, it
// never touches.

// ---- Diver (0) -----------------------------------------------------------------------------

void Diver(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    const float H = PlayfieldHeight;
    if (param >= 0 && param <= 3) { // diving veer
        if (t == 0) {
            w[diver::kVeerAge] = Rnd(5, 20);
            e.VX = 0;
            e.VY = 10;
        }
        if (t - w[diver::kVeerAge] == 5 && param >= 2) {
            const int32_t angle = Rnd(80, 100);
            FireShot({.Kind = kShotSmall, .X = e.X, .Y = e.Y, .Angle = angle, .Speed = Rndf(3, 8)});
        }
        // The veer starts on the first age at or after kVeerAge that is a multiple of 4. For
        // example, with kVeerAge 7, VX changes at ages 8, 12, 16 and so on, by -1 for odd params
        // and +1 for even ones, with no limit.
        if (t >= w[diver::kVeerAge] && t % 4 == 0) e.VX += (param % 2 != 0) ? -1.0f : 1.0f;
    } else if (param == 4 || param == 5) { // swoop at speed 20
        if (t == 0) {
            w[diver::kHeading] = param == 4 ? 15 : 165;
            w[diver::kTurnStep] = param == 4 ? 2 : -2;
            w[diver::kLastHeading] = param == 4 ? 165 : 15;
            w[diver::kTurnAge] = Rnd(5, 15);
        }
        // Before kTurnAge the heading stays at its start value. After that it moves 2 degrees a
        // frame and stops at kLastHeading: from 15 to 165 is 150 degrees, which is 75 steps, so it
        // lands on 165 exactly and neither guard lets it pass.
        if (t >= w[diver::kTurnAge]) {
            if (w[diver::kTurnStep] > 0 && w[diver::kHeading] < w[diver::kLastHeading])
                w[diver::kHeading] += w[diver::kTurnStep];
            if (w[diver::kTurnStep] < 0 && w[diver::kHeading] > w[diver::kLastHeading])
                w[diver::kHeading] += w[diver::kTurnStep];
            w[diver::kHeading] = Wrap(w[diver::kHeading]);
        }
        // The velocity is set every frame, so the flier moves at speed 20 from its first frame,
        // before it starts to turn.
        SetPolarVelocity(e, w[diver::kHeading], 20);
    } else if (param == 6 || param == 7) { // brake and turn back
        if (t == 0) {
            if (param == 6) {
                e.VX = static_cast<float>(Rnd(30, 35));
                w[diver::kBrakeStep] = -1;
            } else {
                e.VX = static_cast<float>(Rnd(-30, -35));
                w[diver::kBrakeStep] = 1;
            }
            e.VY = Rndf(2, 6);
        }
        // Above this line, VX is braked only while it is nonzero, and because whole steps start
        // from a whole value it stops at exactly 0. Below the line, the brake step keeps being
        // added past zero, so VX changes sign, and VY grows by 0.5 a frame.
        if (e.Y < H / 2 - static_cast<float>(e.Height)) {
            if (e.VX != 0) e.VX += static_cast<float>(w[diver::kBrakeStep]);
        } else {
            e.VX += static_cast<float>(w[diver::kBrakeStep]);
            e.VY += 0.5f;
        }
    } else if (param == 8 || param == 9) { // side entry
        if (t == 0) {
            e.VX = static_cast<float>(param == 8 ? Rnd(10, 35) : Rnd(-10, -35));
            e.VY = Rndf(1, 3);
        }
        // VX starts whole and changes by 1 a frame, so it comes to rest at exactly 0 and then
        // holds there.
        if (param == 8 && e.VX > 0) e.VX -= 1;
        if (param == 9 && e.VX < 0) e.VX += 1;
    } else if (param == 10 || param == 11) { // slow drop, then sideways
        if (t == 0) {
            e.VX = 0;
            e.VY = 1.5f;
        }
        // Once the flier is below a twelfth of the playfield height, VX gains 1 a frame with no
        // cap: leftward for param 10, rightward for param 11.
        if (e.Y > H / 12) e.VX += param == 10 ? -1.0f : 1.0f;
    }
}

// ---- Circler (1) ---------------------------------------------------------------------------

void Circler(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (param == 0 || param == 1) { // circling
        if (t == 0) {
            e.Speed = 10;
            if (param == 1) {
                w[circler::kHeading] = 225;
                w[circler::kTurnStep] = Rnd(-8, -4);
            } else {
                w[circler::kHeading] = 315;
                w[circler::kTurnStep] = Rnd(4, 8);
            }
            w[circler::kFireAge] = Rnd(20, 30);
        }
        // This test uses the global FrameCounter, not the age, so the turning phase depends on the
        // spawn frame. Until the first multiple of 5, VX and VY keep whatever values the record
        // was spawned with, because set-up does not set them.
        if (FrameCounter % 5 == 0) {
            w[circler::kHeading] = Wrap(w[circler::kHeading] + w[circler::kTurnStep]);
            SetPolarVelocity(e, w[circler::kHeading], e.Speed);
        }
    } else if (param == 2 || param == 3) { // dive and loop
        if (t == 0) {
            w[circler::kHeading] = 90;
            w[circler::kTurnStep] = param == 2 ? -4 : 4;
            e.VX = 0;
            e.VY = 16;
            w[circler::kLoopAge] = Rnd(10, 15);
            w[circler::kFireAge] = Rnd(3, 9);
        }
        // The loop starts on the frame after kLoopAge, at speed 18. Until then the flier keeps the
        // straight dive at VY 16.
        if (t > w[circler::kLoopAge]) {
            // Left unwrapped: the offset takes any whole angle.
            w[circler::kHeading] += w[circler::kTurnStep];
            SetPolarVelocity(e, w[circler::kHeading], 18);
        }
    } else if (param == 4) { // drop, aim, fire, fall away
        if (t == 0) {
            w[circler::kFired] = 0;
            e.VY = 18;
        }
        // VY runs from 17 at t = 0 down to 1 at t = 16. The shot goes out on that frame along the
        // rounded aim, so param 4 fires at age 16.
        if (w[circler::kFired] == 0) {
            if (e.VY > 1) e.VY -= 1;
            e.Facing = RFloat(Aim(e.X, e.Y));
            if (e.VY == 1) {
                FireShot({.Kind = kShotSmall,
                          .X = e.X,
                          .Y = e.Y,
                          .Angle = e.Facing,
                          .Speed = Rndf(4, 8)});
                w[circler::kFired] = 1;
            }
        } else {
            e.VY += 1;
            // After firing, the flier falls faster each frame while its facing moves by twice what
            // Turn returns, toward 90.
            e.Facing += 2 * Turn(e.Facing, 90); // may pass 359; the sprite allows for it
        }
        // Returning here skips the shared fire-and-face steps at the end, so the facing that param
        // 4 has set is kept.
        return;
    } else if (param == 5 || param == 6) { // enter, fire, turn back up
        if (t == 0) {
            w[circler::kTurnBackAge] = 15;
            e.Speed = 10;
            e.Facing = 90;
            e.VX = 0;
            e.VY = 10;
        }
        if (t == 15)
            FireAimedSpread(e, {.SpreadFrom = -5, .SpreadTo = 5, .SpeedFrom = 4, .SpeedTo = 6});
        // Both 85 and 95 are 180 degrees from 270 the long way round, which is 36 steps of 5.
        // Velocity follows the facing at Speed 10 each frame from age 16.
        if (t > 15) {
            if (e.Facing != 270) e.Facing = Wrap(e.Facing + (param == 5 ? -5 : 5));
            SetPolarVelocity(e, e.Facing, e.Speed);
        }
        return;
    } else {
        // Any other param does nothing.
        return;
    }
    // Params 0..3 fire once and always face the ship.
    if (t == w[circler::kFireAge]) {
        if (param <= 1)
            FireAimedSpread(e, {.SpreadFrom = -10, .SpreadTo = 10, .SpeedFrom = 6, .SpeedTo = 12});
        else
            FireAimedSpread(e, {.SpreadFrom = -15, .SpreadTo = 15, .SpeedFrom = 3, .SpeedTo = 8});
    }
    // Facing only points the flier at the ship. Movement for params 0..3 follows kHeading, so the
    // flier can face the ship while flying a circle.
    e.Facing = RFloat(Aim(e.X, e.Y));
}

// ---- Dasher (2) ----------------------------------------------------------------------------

void Dasher(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (param == 0) { // climbing jitter
        e.Facing = 270;
        e.VX = 0;
        // A new VY is drawn every frame, so param 0 makes one draw per frame for its whole life.
        e.VY = Rndf(-16, -6);
    } else if (param == 1) { // stop, turn to the ship, dash
        if (t == 0) {
            e.Facing = 90;
            e.Speed = 6;
            // Speed is always 6 here, so kDashSpeed is 24, 30 or 36.
            w[dasher::kDashSpeed] = RFloat(e.Speed * static_cast<float>(Rnd(4, 6)));
            w[dasher::kDashing] = 0;
            e.VX = 0;
            e.VY = 6;
        }
        // The aim is taken only once, at age 10, so the dash heads for where the ship was then.
        if (t == 10) {
            w[dasher::kTargetFacing] = RFloat(Aim(e.X, e.Y));
            e.VX = 0;
            e.VY = 0;
        }
        if (t > 10) {
            // Once kDashing is set, Facing no longer changes. The velocity stays 0 on the frame
            // the flag is set and takes the dash speed from the next frame on.
            if (w[dasher::kDashing] != 0) {
                SetPolarVelocity(e, e.Facing, static_cast<float>(w[dasher::kDashSpeed]));
            } else {
                e.Facing = kit::TurnToward(e.Facing, w[dasher::kTargetFacing], 5);
                if (std::abs(e.Facing - w[dasher::kTargetFacing]) < 10) w[dasher::kDashing] = 1;
            }
        }
    } else if (param >= 2 && param <= 4) { // endless arc
        if (t == 0) {
            e.Facing = param == 2 ? 90 : param == 3 ? 0 : 180;
            w[dasher::kFirstAim] = RFloat(Aim(e.X, e.Y));
            // The turn step's sign comes from Turn at t = 0, and its size is 2..5. It never
            // changes afterward, so the flier keeps circling in one direction.
            w[dasher::kTurnStep] = Rnd(2, 5) * Turn(e.Facing, w[dasher::kFirstAim]);
            e.Speed = Rndf(12, 18);
        }
        // The turn is applied from t = 0 as well, right after set-up.
        e.Facing = Wrap(e.Facing + w[dasher::kTurnStep]);
        SetPolarVelocity(e, e.Facing, e.Speed);
    } else if (param == 5 || param == 6) { // curve down with a string of shots
        if (t == 0) {
            e.Facing = param == 5 ? 30 : 150;
            w[dasher::kTurnStep] = param == 5 ? 4 : -4;
            w[dasher::kCurveEnd] = 90;
            e.Speed = 16;
            w[dasher::kFireAge] = 10;
            SetPolarVelocity(e, e.Facing, 16);
        }
        // The turn stops at the first facing within 6 of 90. Starting from 30 in steps of +4, the
        // facing goes 82 then 86, with a difference of 4, and stops there; param 6 stops at 94.
        if (std::abs(e.Facing - w[dasher::kCurveEnd]) > 6) {
            e.Facing = Wrap(e.Facing + w[dasher::kTurnStep]);
            SetPolarVelocity(e, e.Facing, e.Speed);
        }
        // The column is aimed at the ship as it is at age 10.
        if (t == w[dasher::kFireAge])
            FireColumn({.Kind = kShotSmall,
                        .X = e.X,
                        .Y = e.Y,
                        .Angle = RFloat(Aim(e.X, e.Y)),
                        .Speed = 16,
                        .Count = 8,
                        .Step = 1});
    }
}

// ---- Weaver (3) ----------------------------------------------------------------------------

void Weaver(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    const float H = PlayfieldHeight;
    if (param >= 0 && param <= 2) { // straight dive with one shot
        if (t == 0) {
            static constexpr float kVy[] = {4, 10, 16};
            e.VY = kVy[param];
            // The draw is made only for the param's own range, so each dive uses one draw here.
            w[weaver::kFireAge] = param == 0 ? Rnd(15, 30) : param == 1 ? Rnd(5, 15) : Rnd(5, 10);
            e.VX = 0;
            e.Facing = 90;
        }
        if (t == w[weaver::kFireAge]) {
            const int32_t angle = Rnd(75, 105);
            FireShot({.Kind = kShotSmall, .X = e.X, .Y = e.Y, .Angle = angle, .Speed = Rndf(4, 8)});
        }
    } else if (param == 4 || param == 5) { // weaving
        if (t == 0) {
            // A draw of 6..10 sets kSwingRight, and VX starts at -7 so that it first swings to the
            // right; a draw of 1..5 does the opposite.
            if (Rnd(1, 10) > 5) {
                w[weaver::kSwingRight] = 1;
                e.VX = -7;
            } else {
                w[weaver::kSwingRight] = 0;
                e.VX = 7;
            }
            e.VY = param == 4 ? 4.0f : 7.0f;
        }
        // On every other global frame VX changes by 1. The direction flips only once VX has passed
        // the limit, so VX actually swings between -8 and 8.
        if (FrameCounter % 2 == 0) {
            if (w[weaver::kSwingRight] != 0) {
                e.VX += 1;
                if (e.VX > 7) w[weaver::kSwingRight] = 0;
            } else {
                e.VX -= 1;
                if (e.VX < -7) w[weaver::kSwingRight] = 1;
            }
        }
        // Because of short-circuit evaluation, Rnd is drawn only on frames where the flier is
        // above mid-screen and FrameCounter is a multiple of 15. A draw of 1..3 then fires, a 3 in
        // 10 chance.
        if (e.Y < H / 2 && FrameCounter % 15 == 0 && Rnd(1, 10) <= 3)
            FireAimedSpread(e, {.SpreadFrom = -10, .SpreadTo = 10, .SpeedFrom = 3, .SpeedTo = 8});
    } else if (param >= 6 && param <= 9) { // side entry that becomes weaving
        if (t == 0) {
            if (param % 2 != 0) {
                e.VX = -20;
                w[weaver::kBrakeStep] = 1;
            } else {
                e.VX = 20;
                w[weaver::kBrakeStep] = -1;
            }
            e.VY = -9;
        }
        if (e.VX == 0) {
            // Weaving from its second frame on, so its set-up is skipped: vy carries over, and
            // so does kBrakeStep, nonzero either way, as kSwingRight.
            e.Param = param > 7 ? 5 : 4;
            // With SpawnFrame one frame back, the next update computes t as 2, never 0, so the
            // weaving branch treats the flier as already set up.
            e.SpawnFrame = FrameCounter - 1;
        } else {
            e.VX += static_cast<float>(w[weaver::kBrakeStep]);
            // VY climbs from -9 to 3 in 12 frames and holds there. VX needs 20 frames to reach 0,
            // so VY is always 3 when the flier hands over to weaving.
            if (e.VY < 3) e.VY += 1;
        }
    }
}

// ---- Wanderer (4) --------------------------------------------------------------------------

void Wanderer(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (param == 0) { // random wanderer
        if (t == 0) {
            e.Facing = RFloat(Aim(e.X, e.Y));
            e.Speed = Rndf(6, 12);
            w[wanderer::kLegFrom] = 0;
            w[wanderer::kLegLength] = Rnd(30, 40);
            w[wanderer::kLegFired] = 0;
            w[wanderer::kWanderAge] = 100;
            SetPolarVelocity(e, e.Facing, e.Speed);
        }
        // After age 100 the velocity is no longer set, so the flier keeps its last heading and
        // speed.
        if (t <= w[wanderer::kWanderAge]) {
            // At the end of each leg the flier fires one aimed shot, then draws a new facing and
            // speed. The draw order is the shot speed, then the facing, then the speed. kLegFired
            // is cleared with each new leg, so every leg fires.
            if (t - w[wanderer::kLegFrom] == w[wanderer::kLegLength]) {
                if (w[wanderer::kLegFired] == 0) {
                    FireShot({.Kind = kShotSmall,
                              .X = e.X,
                              .Y = e.Y,
                              .Angle = RFloat(Aim(e.X, e.Y)),
                              .Speed = Rndf(4, 8)});
                    w[wanderer::kLegFired] = 1;
                }
                e.Facing = Rnd(0, 359);
                e.Speed = Rndf(3, 12);
            }
            // The new leg starts 15 frames after the turn. For example, with a first leg of 35,
            // the flier turns at age 35 and the next leg starts at 50, with its turn at 50 plus
            // 10..25.
            if (t - w[wanderer::kLegFrom] == w[wanderer::kLegLength] + 15) {
                w[wanderer::kLegFrom] = t;
                w[wanderer::kLegLength] = Rnd(10, 25);
                w[wanderer::kLegFired] = 0;
            }
            SetPolarVelocity(e, e.Facing, e.Speed);
        }
    } else if (param >= 1 && param <= 3) { // stop and beam
        if (t == 0) {
            e.VX = 0;
            e.VY = 12;
            w[wanderer::kStopped] = 0;
            w[wanderer::kStoppedAt] = 0;
            static constexpr int32_t kBeam[] = {0, 30, 150, 90};
            w[wanderer::kBeamAngle] = kBeam[param];
        }
        // VY goes from 12 down to 0 by age 11. Age 12 finds it at 0 and records that as
        // kStoppedAt, so the beam runs from age 23 to age 361.
        if (w[wanderer::kStopped] == 0) {
            if (e.VY > 0) {
                e.VY -= 1;
            } else {
                e.VY = 0;
                w[wanderer::kStopped] = 1;
                w[wanderer::kStoppedAt] = t;
            }
        } else if (t - w[wanderer::kStoppedAt] > 10) {
            // From 350 frames after the stop, the beam ends and VY grows by 1 a frame, so the
            // flier sinks away.
            if (t - w[wanderer::kStoppedAt] >= 350) {
                e.VY += 1;
            } else {
                // One medium shot per frame leaves 18 pixels out along the beam angle and flies
                // along that same angle.
                const Offset o = PolarOffset(w[wanderer::kBeamAngle], 18);
                FireShot({.Kind = kShotMedium,
                          .X = e.X + o.dx,
                          .Y = e.Y + o.dy,
                          .Angle = w[wanderer::kBeamAngle],
                          .Speed = 15});
            }
        }
    }
}

// ---- Satellite (5) -------------------------------------------------------------------------

void Satellite(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (param != 0 && param != 1) return;
    // The leader is whatever record sits at kLeader now; an index outside the pool has none.
    if (w[satellite::kLeader] < 0 || w[satellite::kLeader] >= Enemies.kCapacity) return;
    const Enemy& leader = Enemies[w[satellite::kLeader]];
    // The orbit angle and radius come from where the flier was spawned relative to the leader.
    // FormationLeader places satellites 16 pixels away, so the radius starts at 16.
    if (t == 0) {
        w[satellite::kOrbitStep] = param == 0 ? 4 : -4;
        e.Facing = RFloat(AngleTo(leader.X, leader.Y, e.X, e.Y));
        e.Speed = Distance(leader.X, leader.Y, e.X, e.Y);
        w[satellite::kShotAngle] = 0;
        w[satellite::kShotStep] = param == 0 ? 30 : -30;
    }
    // Once the flier is below the playfield it is marked with the flag for off-screen removal.
    if (e.Y > PlayfieldHeight) e.RemoveOffscreen = kTrue;
    // The offset is taken from this frame's facing and radius, before both are advanced below.
    const Offset o = PolarOffset(e.Facing, e.Speed);
    // The position is reset to the leader each frame, and the offset around the leader is kept in
    // VX and VY; the shot below starts from the leader plus that offset.
    e.X = leader.X;
    e.Y = leader.Y;
    e.VX = o.dx;
    e.VY = o.dy;
    // The radius grows from 16 by 4 a frame and reaches 112 after 24 frames.
    if (e.Speed < 112) e.Speed += 4;
    e.Facing = Wrap(e.Facing + w[satellite::kOrbitStep]);
    // This uses the flier's age, unlike the spinner, which uses the global frame. Steps of 30
    // degrees give 12 shots for each full turn of the shot angle.
    if (t % 5 == 0) {
        FireShot({.Kind = kShotSmall,
                  .X = e.X + e.VX,
                  .Y = e.Y + e.VY,
                  .Angle = w[satellite::kShotAngle],
                  .Speed = 4});
        w[satellite::kShotAngle] = Wrap(w[satellite::kShotAngle] + w[satellite::kShotStep]);
    }
}

// ---- Spinner (6) ---------------------------------------------------------------------------

void Spinner(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (param != 0 && param != 1) return;
    if (t == 0) {
        e.VX = 0;
        e.VY = 2;
        w[spinner::kShotAngle] = 90;
    }
    // Steps of 20 degrees give 18 shots for each full turn, one shot every other global frame.
    if (FrameCounter % 2 == 0) {
        FireShot(
            {.Kind = kShotSmall, .X = e.X, .Y = e.Y, .Angle = w[spinner::kShotAngle], .Speed = 6});
        w[spinner::kShotAngle] = Wrap(w[spinner::kShotAngle] + (param == 0 ? -20 : 20));
    }
}

// ---- Drifter (7) ---------------------------------------------------------------------------
// Drifter: sinks slowly and does nothing else; no work slots.
void Drifter(Enemy& e, int32_t param, int32_t t) {
    // Only param 0 is given a velocity; any other param keeps the velocity it was spawned with.
    if (param == 0 && t == 0) {
        e.VX = 0;
        e.VY = 2;
    }
}

// ---- Tracker (8) ---------------------------------------------------------------------------
void Tracker(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (param == 0 || param == 1) { // twin strings and veer
        if (t == 0) {
            e.VX = 0;
            e.VY = 10;
            w[tracker::kSpare] = 0;
        }
        if (t == 10) {
            // One rounded aim is shared by both strings, which leave 10 degrees either side of it.
            const int32_t g = RFloat(Aim(e.X, e.Y));
            FireColumn({.Kind = kShotSmall,
                        .X = e.X,
                        .Y = e.Y,
                        .Angle = g + 10,
                        .Speed = 16,
                        .Count = 6,
                        .Step = 1});
            FireColumn({.Kind = kShotSmall,
                        .X = e.X,
                        .Y = e.Y,
                        .Angle = g - 10,
                        .Speed = 16,
                        .Count = 6,
                        .Step = 1});
        }
        // From age 11, VX grows by 1 a frame with no cap, so the flier veers off to one side.
        if (t > 10) e.VX += param == 0 ? -1.0f : 1.0f;
    } else if (param == 2) { // tracker with a downward stream
        if (t == 0) {
            w[tracker::kStopped] = 0;
            w[tracker::kStreaming] = 0;
            e.VX = 0;
            e.VY = 6;
        }
        // The ship's X is read fresh on every frame.
        const float shipX = PlayerShip.X;
        if (w[tracker::kStopped] == 0) {
            // Stopping only zeroes VY; VX is still 0 from set-up.
            if (e.Y > 80) {
                e.VY = 0;
                w[tracker::kStopped] = 1;
            }
        } else if (t >= 300) {
            e.VX = 0;
            e.VY += 0.5f;
        } else if (w[tracker::kStreaming] != 0) {
            // Streaming starts within 8 pixels of the ship and continues until the ship is 16
            // away. This gap keeps the flier from switching on and off at a single distance.
            if (std::fabs(e.X - shipX) < 16) {
                e.VX = 0;
                // The trailing shot leaves from half the flier's height below its centre and flies
                // straight down, one shot per frame.
                FireShot({.Kind = kShotTrailing,
                          .X = e.X,
                          .Y = e.Y + static_cast<float>(e.Height) / 2,
                          .Angle = 90,
                          .Speed = 15});
            } else {
                w[tracker::kStreaming] = 0;
            }
        } else if (std::fabs(e.X - shipX) > 8) {
            if (e.X > shipX) e.VX = -4;
            if (shipX > e.X) e.VX = 4;
        } else {
            // VX is not zeroed on this frame, so the flier slides one more frame at 4 before the
            // streaming branch stops it.
            w[tracker::kStreaming] = 1;
        }
    }
}

// ---- Curving gunner (9) --------------------------------------------------------------------

void CurvingGunner(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (param != 0 && param != 1) return;
    if (t == 0) {
        w[curving_gunner::kSpare] = 1;
        w[curving_gunner::kColumnsLeft] = 3;
        e.Facing = param == 0 ? 100 : 80;
        e.Speed = 12;
        SetPolarVelocity(e, e.Facing, 12);
    }
    // Nothing runs at age 1, so the velocity set at t = 0 carries over.
    if (t > 1) {
        // Each string uses one count, so three strings go out on the first three multiples of 5 in
        // FrameCounter from age 2 on.
        if (FrameCounter % 5 == 0 && w[curving_gunner::kColumnsLeft] > 0) {
            FireColumn({.Kind = kShotSmall,
                        .X = e.X,
                        .Y = e.Y,
                        .Angle = RFloat(Aim(e.X, e.Y)),
                        .Speed = 16,
                        .Count = 6,
                        .Step = 0.5f});
            w[curving_gunner::kColumnsLeft] -= 1;
        }
        e.Facing += param == 0 ? 1 : -1; // left unwrapped
        SetPolarVelocity(e, e.Facing, e.Speed);
    }
}

// ---- U-turner (10) -------------------------------------------------------------------------

void UTurner(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (param != 0 && param != 1) return;
    if (t == 0) {
        w[u_turner::kTurnAge] = 31;
        w[u_turner::kTurnStep] = param == 1 ? 2 : -2;
        w[u_turner::kLastFacing] = param == 1 ? 315 : 225;
        e.Facing = 90;
        e.Speed = 8;
        e.VX = 0;
        e.VY = 8;
    }
    // For param 1 the facing climbs from 90 by 2 a frame until it is within 10 of 315, stopping at
    // 306 after 108 steps. The velocity is set at Speed 8 on every frame from age 32.
    if (t > 31) {
        if (std::abs(e.Facing - w[u_turner::kLastFacing]) > 10)
            e.Facing = Wrap(e.Facing + w[u_turner::kTurnStep]);
        SetPolarVelocity(e, e.Facing, e.Speed);
    }
}

// ---- Opener (11) ---------------------------------------------------------------------------
// Opener: dives, opens while it slows, fires once at the stop and climbs away; no work slots.
void Opener(Enemy& e, int32_t param, int32_t t) {
    if (param < 0 || param > 2) return;
    // VY starts at 20, 25 or 30 and loses 1 a frame, including at t = 0. It is therefore exactly 0
    // at age 19, 24 or 29, the only frame with a shot, and after that it goes negative, so the
    // flier climbs away.
    if (t == 0) e.VY = 20.0f + 5.0f * static_cast<float>(param);
    e.VY -= 1;
    if (e.VY == 0) {
        const float aim = Aim(e.X, e.Y);
        FireShot({.Kind = kShotLarge,
                  .X = e.X,
                  .Y = e.Y,
                  .Angle = RFloat(aim + static_cast<float>(Rnd(-15, 15))),
                  .Speed = 6});
    }
    // The picture opens one frame on each even global frame once VY is below 8, up to frame 9.
    // This continues while the flier climbs, since VY stays below 8.
    if (e.Frame < 9 && FrameCounter % 2 == 0 && e.VY < 8) e.Frame += 1;
}

// ---- Side runner (13) ----------------------------------------------------------------------

void SideRunner(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (param != 0 && param != 1) return;
    if (t == 0) {
        // The start speed is whole and the brake is 0.5, so VX reaches exactly 0; for example, 20
        // takes 40 frames.
        e.VX = static_cast<float>(Rnd(15, 25));
        if (param == 1) e.VX = -e.VX;
        e.VY = 0;
        w[side_runner::kStage] = 0;
    }
    // The facing is re-aimed every frame, including while the flier runs back.
    e.Facing = RFloat(Aim(e.X, e.Y));
    // The pair goes out on the frame after the stage becomes 1, which is itself the frame after VX
    // reached 0. Each shot starts 24 pixels to one side of the facing and flies along the facing.
    if (w[side_runner::kStage] == 1) {
        const Offset a = PolarOffset(e.Facing + 90, 24);
        const Offset b = PolarOffset(e.Facing - 90, 24);
        FireShot(
            {.Kind = kShotSmall, .X = e.X + a.dx, .Y = e.Y + a.dy, .Angle = e.Facing, .Speed = 6});
        FireShot(
            {.Kind = kShotSmall, .X = e.X + b.dx, .Y = e.Y + b.dy, .Angle = e.Facing, .Speed = 6});
        w[side_runner::kStage] = 2;
    } else if (w[side_runner::kStage] == 2) {
        // While running back, VX changes by 0.2 a frame through AddInDouble, and VY is held at 0.
        AddInDouble(e.VX, param == 0 ? 0.2 : -0.2);
        e.VY = 0;
    } else if (e.VX == 0) {
        w[side_runner::kStage] = 1;
    } else {
        e.VX += param == 0 ? -0.5f : 0.5f;
    }
}

// ---- Side braker (14) ----------------------------------------------------------------------

void SideBraker(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (param < 0 || param > 5) return;
    // Params 0..2 come from the left and index kVx directly; params 3..5 come from the right and
    // use param - 3.
    const bool fromLeft = param <= 2;
    if (t == 0) {
        static constexpr float kVx[] = {17.5f, 22, 26};
        e.VX = fromLeft ? kVx[param] : -kVx[param - 3];
        e.VY = 0;
        w[side_braker::kStopped] = w[side_braker::kStoppedAt] = w[side_braker::kSpare] = 0;
    }
    if (w[side_braker::kStopped] == 0) {
        // A start of 17.5 does not land on 0. It passes through 0.5 to -0.5, and the next frame
        // sets it to 0 and records the stop. Whole starts reach 0 exactly and stop one frame
        // later.
        if (fromLeft && e.VX > 0) {
            e.VX -= 1;
        } else if (!fromLeft && e.VX < 0) {
            e.VX += 1;
        } else {
            e.VX = 0;
            w[side_braker::kStopped] = 1;
            w[side_braker::kStoppedAt] = t;
        }
    } else {
        // s counts frames since the stop.
        const int32_t s = t - w[side_braker::kStoppedAt];
        if (s == 10) {
            const float muzzleY = e.Y + (fromLeft ? 6.0f : 8.0f);
            FireShot({.Kind = kShotHoming,
                      .X = e.X,
                      .Y = muzzleY,
                      .Angle = RFloat(Aim(e.X, e.Y)),
                      .Speed = 2});
        }
        // VY is set to 10 at s = 25 and loses 0.5 a frame after that. It passes 0 at s = 45, and
        // from then on the flier climbs away.
        if (s == 25) e.VY = 10;
        if (s > 25) e.VY -= 0.5f;
    }
}

// ---- Tumbler (15) --------------------------------------------------------------------------

void Tumbler(Enemy& e, int32_t param, int32_t t) {
    if (param != 0 && param != 1) return;
    if (t == 0) {
        e.VX = 0;
        e.VY = 10;
        e.Work[tumbler::kFrameStep] = param == 0 ? -1 : 1;
    }
    e.Frame += e.Work[tumbler::kFrameStep];
    // The frame wraps at both ends, so it cycles through 0..MaxFrame in either direction.
    if (e.Frame > e.MaxFrame) e.Frame = 0;
    if (e.Frame < 0) e.Frame = e.MaxFrame;
}

// ---- Formation leader (16) -----------------------------------------------------------------
// Formation leader: sinks slowly with four satellites (5) around it, each told in its kLeader
// slot whom to follow; no work slots of its own.
void FormationLeader(int32_t index, Enemy& e, int32_t param, int32_t t) {
    // Only the first frame does anything; after that the leader just keeps VY at 3.
    if ((param != 0 && param != 1) || t != 0) return;
    e.VX = 0;
    e.VY = 3;
    const float x = e.X;
    const float y = e.Y;
    // Each satellite gets this record's index in its kLeader slot and this flier's param, so it
    // orbits the same way. The four satellites start 16 pixels away in four directions.
    SpawnEnemy({.Type = kEnemySatellite,
                .Param = param,
                .X = x + 16,
                .Y = y,
                .HitPoints = 10,
                .ScoreValue = 400,
                .WorkValue = index,
                .WorkIndex = satellite::kLeader});
    SpawnEnemy({.Type = kEnemySatellite,
                .Param = param,
                .X = x - 16,
                .Y = y,
                .HitPoints = 10,
                .ScoreValue = 400,
                .WorkValue = index,
                .WorkIndex = satellite::kLeader});
    SpawnEnemy({.Type = kEnemySatellite,
                .Param = param,
                .X = x,
                .Y = y - 16,
                .HitPoints = 10,
                .ScoreValue = 400,
                .WorkValue = index,
                .WorkIndex = satellite::kLeader});
    SpawnEnemy({.Type = kEnemySatellite,
                .Param = param,
                .X = x,
                .Y = y + 16,
                .HitPoints = 10,
                .ScoreValue = 400,
                .WorkValue = index,
                .WorkIndex = satellite::kLeader});
}

// ---- Rising hunter (17) --------------------------------------------------------------------

void RisingHunter(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (param != 0) return;
    if (t == 0) {
        w[rising_hunter::kHunting] = 0;
        w[rising_hunter::kPicture] = 1;
        e.Facing = 270;
        e.Speed = 15;
        SetPolarVelocity(e, 270, 15);
        w[rising_hunter::kSpare] = w[rising_hunter::kLockedOn] = w[rising_hunter::kFanFired] = 0;
    }
    // While rising, the flier returns early, so its velocity stays at the straight climb.
    if (w[rising_hunter::kHunting] == 0) {
        if (e.Y < PlayfieldHeight / 2) w[rising_hunter::kHunting] = 1;
        return;
    }
    const int32_t f = RFloat(Aim(e.X, e.Y));
    // Both values are compared as plain numbers. Once the flier locks on, it never turns again: it
    // speeds up by 0.5 a frame to 12, while turning only costs it 0.5 a frame down to 6.
    if (std::abs(f - e.Facing) < 6) {
        w[rising_hunter::kLockedOn] = 1;
        if (e.Speed < 12) e.Speed += 0.5f;
    } else if (w[rising_hunter::kLockedOn] == 0) {
        // TurnToward moves the facing at most 3 degrees a frame toward the aim.
        e.Facing = kit::TurnToward(e.Facing, f, 3);
        if (e.Speed > 6) e.Speed -= 0.5f;
    } else if (e.Speed < 12) {
        e.Speed += 0.5f;
    }
    SetPolarVelocity(e, e.Facing, e.Speed);
    // For whole facings, < 6 and <= 5 are the same test, so the fan goes out on the frame the
    // flier first locks on, and never again.
    if (std::abs(f - e.Facing) <= 5 && w[rising_hunter::kFanFired] == 0) {
        FireFan({.Kind = kShotLarge,
                 .X = e.X,
                 .Y = e.Y,
                 .Angle = e.Facing,
                 .Speed = 8,
                 .Ways = 3,
                 .Spread = 25,
                 .Count = 2,
                 .Step = 2});
        w[rising_hunter::kFanFired] = 1;
    }
}

// ---- Seeker (99) ---------------------------------------------------------------------------

void Seeker(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (param != 0 && param != 1) return;
    if (t == 0) {
        w[seeker::kBraked] = 0;
        w[seeker::kLockedOn] = 0;
        w[seeker::kChaseAge] = 120;
        e.Speed = 4;
        e.VX = param == 1 ? 18.0f : -18.0f;
        w[seeker::kBrakeStep] = param == 1 ? -1 : 1;
        w[seeker::kSpinStep] = param == 1 ? 45 : -45;
        e.VY = 0;
        e.Facing = 90;
    }
    // The facing spins on every braking frame, including the frame when VX is already 0 and the
    // flag is set. A start of 18 takes 18 frames to brake.
    if (w[seeker::kBraked] == 0) { // braking, spinning 45 degrees a frame
        if (e.VX == 0)
            w[seeker::kBraked] = 1;
        else
            e.VX += static_cast<float>(w[seeker::kBrakeStep]);
        e.Facing = Wrap(e.Facing + w[seeker::kSpinStep]);
        return;
    }
    const int32_t g = RFloat(Aim(e.X, e.Y));
    // Until the aim is within 30 degrees, the flier snaps 30 degrees a frame toward it without
    // moving.
    if (std::abs(g - e.Facing) <= 30 || w[seeker::kLockedOn] != 0) {
        w[seeker::kLockedOn] = 1;
        // Up to age 120 the flier turns 1 degree a frame toward the ship and gains 1 speed on even
        // global frames. After that its velocity is no longer updated.
        if (t <= w[seeker::kChaseAge]) {
            if (FrameCounter % 2 == 0) e.Speed += 1;
            e.Facing = kit::TurnToward(e.Facing, g, 1);
            SetPolarVelocity(e, e.Facing, e.Speed);
        }
    } else {
        e.Facing = kit::TurnToward(e.Facing, g, 30); // a fast snap
    }
}

} // namespace

// Runs one flier's behaviour for this frame, choosing by its type; types not listed do nothing.
void UpdateSmallFlier(int32_t index, int32_t param) {
    Enemy& e = Enemies[index];
    // t is 0 on the frame FrameCounter equals SpawnFrame, and that is the only frame on which each
    // flier runs its set-up.
    const int32_t t = FrameCounter - e.SpawnFrame;
    switch (e.Type) {
    case kEnemyDiver:
        Diver(e, param, t);
        break;
    case kEnemyCircler:
        Circler(e, param, t);
        break;
    case kEnemyDasher:
        Dasher(e, param, t);
        break;
    case kEnemyWeaver:
        Weaver(e, param, t);
        break;
    case kEnemyWanderer:
        Wanderer(e, param, t);
        break;
    case kEnemySatellite:
        Satellite(e, param, t);
        break;
    case kEnemySpinner:
        Spinner(e, param, t);
        break;
    case kEnemyDrifter:
        Drifter(e, param, t);
        break;
    case kEnemyTracker:
        Tracker(e, param, t);
        break;
    case kEnemyCurvingGunner:
        CurvingGunner(e, param, t);
        break;
    case kEnemyUTurner:
        UTurner(e, param, t);
        break;
    case kEnemyOpener:
        Opener(e, param, t);
        break;
    case kEnemySideRunner:
        SideRunner(e, param, t);
        break;
    case kEnemySideBraker:
        SideBraker(e, param, t);
        break;
    case kEnemyTumbler:
        Tumbler(e, param, t);
        break;
    case kEnemyFormationLeader:
        // Only the formation leader needs its own pool index, which it hands to its satellites.
        FormationLeader(index, e, param, t);
        break;
    case kEnemyRisingHunter:
        RisingHunter(e, param, t);
        break;
    case kEnemySeeker:
        Seeker(e, param, t);
        break;
    default:
        break;
    }
}
