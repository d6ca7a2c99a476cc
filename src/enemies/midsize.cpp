// The mid-size craft: fly in, brake, hold a firing program for a fixed time, leave.
#include "enemies/behaviours.h"
#include "enemies/midsize_slots.h"

#include "base/shell_flags.h"
#include "enemies/behaviour_kit.h"
#include "enemies/enemy_shots.h"
#include "enemies/enemy_types.h"

using kit::Aim;
using kit::R;
using kit::Rnd;
using kit::Rndf;

namespace {

// Each craft names its work slots in a small namespace of its own, with what each slot holds in
// which step of the craft; a slot a craft does not name, it never touches.

// ---- Gunship (100) -------------------------------------------------------------------------

void Gunship(Enemy& e, int32_t param, int32_t t) {
    // Set-up when t is 0: params 0 and 1 cross in from opposite sides at 24 a frame, with a brake
    // of 4 against their motion, and any other param dives at 16. From t 20 the brake takes VX
    // through 20, 16, 12, 8, 4 to exactly 0 at t 25, so the zero test turns the craft active at t
    // 26, drifting up at 1.
    auto& w = e.Work;
    if (t == 0) {
        if (param == 0) {
            e.VX = 24;
            w[gunship::kBrakeStep] = -4;
            e.VY = 2;
        } else if (param == 1) {
            e.VX = -24;
            w[gunship::kBrakeStep] = 4;
            e.VY = 2;
        } else {
            e.VX = 0;
            e.VY = 16;
        }
        w[gunship::kBrakeAge] = 20;
        w[gunship::kActive] = 0;
        w[gunship::kLeaveAge] = 160;
        w[gunship::kRightNext] = 0;
    }
    if (w[gunship::kActive] != 0) {
        // Leaving: param 2 falls 1 faster each frame. Params 0 and 1 sink at 8 and gain 1 a frame
        // back the way they came in.
        if (t >= 160) {
            if (param == 2) {
                e.VY += 1;
            } else {
                e.VY = 8;
                e.VX += param == 0 ? -1 : 1;
            }
        } else if (FrameCounter % 20 == 0) {
            // Both muzzles aim from the left one.
            const int32_t g = R(Aim(e.X - 14, e.Y + 56));
            // The muzzles take turns each volley; each fan is the aimed column plus one column 30
            // degrees either side.
            if (w[gunship::kRightNext] != 0) {
                FireFan({.Kind = kShotSmall,
                         .X = e.X + 14,
                         .Y = e.Y + 56,
                         .Angle = g,
                         .Speed = 6,
                         .Ways = 3,
                         .Spread = 30});
                w[gunship::kRightNext] = 0;
            } else {
                FireFan({.Kind = kShotSmall,
                         .X = e.X - 14,
                         .Y = e.Y + 56,
                         .Angle = g,
                         .Speed = 6,
                         .Ways = 3,
                         .Spread = 30});
                w[gunship::kRightNext] = 1;
            }
        }
    } else if (param == 2) {
        // Param 2 sheds 1 a frame of its dive, 16 down to 1, then turns active and keeps sinking
        // at 1. It never waits for t 20.
        if (e.VY > 1)
            e.VY -= 1;
        else
            w[gunship::kActive] = 1;
    } else if (t >= 20) {
        if (e.VX == 0) {
            w[gunship::kActive] = 1;
            e.VY = -1;
        } else {
            e.VX += static_cast<float>(w[gunship::kBrakeStep]);
        }
    }
}

// ---- Heavy gunship (101) -------------------------------------------------------------------

void HeavyGunship(Enemy& e, int32_t t) {
    // Enters at 21 and sheds 1 a frame, reaching 0 after 21 frames. On the next frame it turns
    // active with VX 0.5 and VY -0.5, and it keeps that climb until t 250.
    auto& w = e.Work;
    if (t == 0) {
        w[heavy_gunship::kActive] = 0;
        w[heavy_gunship::kPairsLeft] = 10;
        w[heavy_gunship::kRingPhase] = 0;
        w[heavy_gunship::kLeaveAge] = 250;
        e.VY = 21;
    }
    if (w[heavy_gunship::kActive] == 0) {
        if (e.VY > 0) {
            e.VY -= 1;
        } else {
            e.VX = 0.5f;
            e.VY = -0.5f;
            w[heavy_gunship::kActive] = 1;
        }
    } else if (t >= 250) {
        // From t 250 it stops moving sideways and falls away, 1 faster each frame.
        e.VX = 0;
        e.VY += 1;
    } else if (w[heavy_gunship::kRingPhase] != 0) {
        // Ring phase: every 15 frames each muzzle fires a ring, twice in all. It then returns to
        // the pair phase with 10 fresh pairs and a sideways speed of 1.
        if (w[heavy_gunship::kRingsLeft] <= 0) {
            e.VX = 1;
            w[heavy_gunship::kPairsLeft] = 10;
            w[heavy_gunship::kRingPhase] = 0;
        } else {
            e.VX = 0;
            if (FrameCounter % 15 == 0) {
                FireRing({.Kind = kShotLarge,
                          .X = e.X - 44,
                          .Y = e.Y - 8,
                          .Speed = 6,
                          .Ways = Rnd(12, 16)});
                FireRing({.Kind = kShotLarge,
                          .X = e.X + 43,
                          .Y = e.Y - 8,
                          .Speed = 6,
                          .Ways = Rnd(12, 16)});
                w[heavy_gunship::kRingsLeft] -= 1;
            }
        }
    } else {
        if (w[heavy_gunship::kPairsLeft] <= 0) {
            w[heavy_gunship::kRingsLeft] = 2;
            w[heavy_gunship::kRingPhase] = 1;
        } else {
            // Flipping VX every frame shakes the craft side to side, by 0.5, or by 1 after a ring
            // phase, with no net drift. A pair fires every fourth frame, so 10 pairs take 40
            // frames.
            e.VX = -e.VX;
            if (FrameCounter % 4 == 0) {
                // Both guns aim from the left muzzle; each shot draws its spread, then its speed.
                const int32_t a1 = R(Aim(e.X - 44, e.Y - 8) + static_cast<float>(Rnd(-15, 15)));
                const float s1 = Rndf(4, 8);
                FireShot(
                    {.Kind = kShotSmall, .X = e.X - 44, .Y = e.Y - 8, .Angle = a1, .Speed = s1});
                const int32_t a2 = R(Aim(e.X - 44, e.Y - 8) + static_cast<float>(Rnd(-15, 15)));
                const float s2 = Rndf(4, 8);
                FireShot(
                    {.Kind = kShotSmall, .X = e.X + 43, .Y = e.Y - 8, .Angle = a2, .Speed = s2});
                w[heavy_gunship::kPairsLeft] -= 1;
            }
        }
    }
}

// ---- Beam gunship (102) --------------------------------------------------------------------

void BeamGunship(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        // Sideways step for leaving: params 1 and 4 gain negative X, params 2 and 5 positive X,
        // and params 0 and 3 fall straight.
        w[beam_gunship::kLeaveDrift] = (param == 1 || param == 4)   ? -1
                                       : (param == 2 || param == 5) ? 1
                                                                    : 0;
        e.VX = 0;
        e.VY = 16;
        w[beam_gunship::kActive] = 0;
        w[beam_gunship::kLeaveAge] = 160;
    }
    // Brakes from 16 to 1, then turns active and keeps sinking at 1.
    if (w[beam_gunship::kActive] == 0) {
        if (e.VY > 1)
            e.VY -= 1;
        else
            w[beam_gunship::kActive] = 1;
    } else if (t > 160) {
        // From t 161 it falls 1 faster each frame and drifts by its param's step.
        e.VY += 1;
        e.VX += static_cast<float>(w[beam_gunship::kLeaveDrift]);
    } else {
        // Every 30 frames a ring at a random speed of 6 to 8, which FireRing rounds to a whole
        // speed.
        if (FrameCounter % 30 == 0) {
            const float speed = Rndf(6, 8);
            FireRing(
                {.Kind = kShotSmall, .X = e.X, .Y = e.Y - 1, .Speed = speed, .Ways = Rnd(12, 16)});
        }
        // Params 0 to 2 also pour a medium shot straight down every active frame; params 3 to 5
        // fire only rings.
        if (param <= 2)
            FireShot({.Kind = kShotMedium, .X = e.X, .Y = e.Y + 68, .Angle = 90, .Speed = 16});
    }
}

// ---- Turret carrier (103) ------------------------------------------------------------------

void TurretCarrier(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        w[turret_carrier::kArrived] = 0;
        w[turret_carrier::kTurretsOn] = 0;
        w[turret_carrier::kLeaveAge] = 240;
        w[turret_carrier::kRightNext] = 0;
        // Flies in along 330 degrees (param 0) or 210 (param 1) at speed 32, losing 1 a frame.
        e.Speed = 32;
        e.Facing = param == 0 ? 330 : 210;
    }
    if (w[turret_carrier::kArrived] == 0) {
        // Velocity is rebuilt from Facing every frame, so the craft covers 32 + 31 + ... + 1 = 528
        // pixels along that heading before Speed reaches 0 and it halts.
        if (e.Speed > 0) {
            const Offset v = PolarOffset(e.Facing, e.Speed);
            e.VX = v.dx;
            e.VY = v.dy;
            e.Speed -= 1;
        } else {
            w[turret_carrier::kArrived] = 1;
            e.VX = 0;
            e.VY = 0;
        }
    } else if (t < 240) {
        // kTurretsOn makes the turrets activate once, on the first frame after arrival.
        if (w[turret_carrier::kTurretsOn] == 0) {
            kit::ActivateSlot(e, turret_carrier::part::kLeftTurret);
            kit::ActivateSlot(e, turret_carrier::part::kRightTurret);
            w[turret_carrier::kTurretsOn] = 1;
        }
        // Every 25 frames one muzzle, 10 pixels to one side and the other in turn, fires two
        // columns 30 degrees either side of the aim. Each column is 4 bullets at 10, 9, 8, 7, and
        // the aimed line itself stays clear.
        if (FrameCounter % 25 == 0) {
            float mx;
            if (w[turret_carrier::kRightNext] != 0) {
                mx = e.X + 10;
                w[turret_carrier::kRightNext] = 0;
            } else {
                mx = e.X - 10;
                w[turret_carrier::kRightNext] = 1;
            }
            const float my = e.Y - 32;
            const int32_t g = R(Aim(mx, my));
            FireColumn({.Kind = kShotLarge,
                        .X = mx,
                        .Y = my,
                        .Angle = kit::Wrap(g - 30),
                        .Speed = 10,
                        .Count = 4,
                        .Step = 1});
            FireColumn({.Kind = kShotLarge,
                        .X = mx,
                        .Y = my,
                        .Angle = kit::Wrap(g + 30),
                        .Speed = 10,
                        .Count = 4,
                        .Step = 1});
        }
    } else {
        // From t 240 it falls away, 0.5 faster each frame.
        e.VX = 0;
        e.VY += 0.5f;
    }
}

// ---- Armoured gunship (104) ----------------------------------------------------------------
// Three armed parts: the core in part slot 0, the held side turrets in slots 1 and 2. Param 0
// roams, params 1 and 2 hold; each keeps its own work slots.
void ActivateSideTurrets(const Enemy& e) {
    // Switches on both held side turrets. The damaged branches call this every frame they run, so
    // it is called again and again.
    kit::ActivateSlot(e, rover::part::kLeftTurret);
    kit::ActivateSlot(e, rover::part::kRightTurret);
}

void ArmouredRover(Enemy& e, int32_t t) {
    auto& w = e.Work;
    // Set-up: enters at 20 and sheds 1 a frame. kMoveLeft and kFireLeft time a cycle of 80 moving
    // and 40 firing frames; kHoldFrames is the hold after damage.
    if (t == 0) {
        w[rover::kActive] = 0;
        w[rover::kSpare] = 0;
        w[rover::kFireLeft] = 40;
        w[rover::kMoveLeft] = 80;
        w[rover::kHoldFrames] = 100;
        w[rover::kActiveFrames] = 400;
        e.VX = 0;
        e.VY = 20;
    }
    if (w[rover::kActive] == 0) {
        if (e.VY > 0) {
            e.VY -= 1;
        } else {
            // On arrival it draws a sideways speed of 5 in either direction and a vertical speed
            // of 1 in either direction, and notes the age it turned active.
            w[rover::kActive] = 1;
            w[rover::kActiveFrom] = t;
            e.VX = Rnd(1, 10) > 5 ? -5.0f : 5.0f;
            e.VY = Rnd(1, 10) > 5 ? 1.0f : -1.0f;
        }
    } else if (e.PartCount == 3) {
        // While all three armed parts live, the roaming program runs for 400 frames from
        // activation; after that the craft falls away.
        if (t - w[rover::kActiveFrom] < 400) {
            // After 80 moving frames kMoveLeft is 0, and the craft stops and fires for 40 frames.
            // On the next frame, with kFireLeft at 0, both counters reset and the saved velocity
            // resumes, so one cycle takes 121 frames.
            if (w[rover::kMoveLeft] < 1) {
                e.VX = 0;
                e.VY = 0;
                if (w[rover::kFireLeft] < 1) {
                    w[rover::kFireLeft] = 40;
                    w[rover::kMoveLeft] = 80;
                    e.VX = static_cast<float>(w[rover::kSavedVX]);
                    e.VY = static_cast<float>(w[rover::kSavedVY]);
                } else {
                    if (FrameCounter % 2 == 0) {
                        FireShot({.Kind = kShotSmall,
                                  .X = e.X - 16,
                                  .Y = e.Y + 72,
                                  .Angle = 90,
                                  .Speed = 12});
                        FireShot({.Kind = kShotSmall,
                                  .X = e.X + 16,
                                  .Y = e.Y + 72,
                                  .Angle = 90,
                                  .Speed = 12});
                    }
                    FireShot({.Kind = kShotMedium,
                              .X = e.X + 2,
                              .Y = e.Y + 32,
                              .Angle = 90,
                              .Speed = 15});
                    w[rover::kFireLeft] -= 1;
                }
            } else {
                // Every other frame VX is pushed 1 inward, up to 5, while the craft is within one
                // craft width of either side.
                const float width = static_cast<float>(e.Width);
                if (FrameCounter % 2 == 0) {
                    if (e.X < width && e.VX < 5) e.VX += 1;
                    if (e.X > PlayfieldWidth - width && e.VX > -5) e.VX -= 1;
                }
                // With a 128-pixel craft this window always holds: it trembles vertically.
                if (e.Y < static_cast<float>(e.Height) / 2 || e.Y > PlayfieldHeight / 10)
                    e.VY = -e.VY;
                w[rover::kMoveLeft] -= 1;
                // The velocity is saved on each moving frame into int32_t work slots, so the
                // resumed velocity is whole.
                w[rover::kSavedVX] = R(e.VX);
                w[rover::kSavedVY] = R(e.VY);
            }
            // kWholeAt holds the last age with all parts alive. It stops updating once the 400
            // frames are up, so a part lost within 100 frames of that still halts the falling
            // craft.
            w[rover::kWholeAt] = t;
        } else {
            e.VX = 0;
            e.VY += 1;
        }
    } else {
        // After a part is lost the craft stays still with its side turrets on for kHoldFrames
        // after kWholeAt, then falls 1 faster each frame.
        if (t - w[rover::kWholeAt] < w[rover::kHoldFrames]) {
            e.VX = 0;
            e.VY = 0;
            ActivateSideTurrets(e);
        } else {
            e.VY += 1;
        }
    }
}

void ArmouredHolder(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        w[holder::kActive] = 0;
        e.VX = 0;
        // Param 1 enters at 23 and param 2 at 20; each sheds 1 a frame until it halts and turns
        // active.
        e.VY = param == 1 ? 23.0f : 20.0f;
    }
    if (w[holder::kActive] == 0) {
        if (e.VY > 0) {
            e.VY -= 1;
        } else {
            w[holder::kActive] = 1;
            w[holder::kActiveFrom] = t;
        }
    } else if (t - w[holder::kActiveFrom] > (param == 1 ? 299 : 200)) {
        // Leaves once more than 299 (param 1) or 200 (param 2) frames have passed since
        // activation, falling 1 faster each frame.
        e.VY += 1;
    } else if (e.PartCount != 3) {
        // A lost part stops param 1's climb and switches on the side turrets; param 2 is already
        // still.
        if (param == 1) e.VY = 0;
        ActivateSideTurrets(e);
    } else if (param == 1) {
        // Intact param 1 climbs at 0.5 and every 80 frames drops a bursting heavy shell, which
        // splashes 64 bullets when it reaches the bottom edge.
        e.VY = -0.5f;
        if (FrameCounter % 80 == 0)
            FireShot({.Kind = kShotHeavyShell,
                      .X = e.X + 2,
                      .Y = e.Y + 40,
                      .Angle = 90,
                      .Speed = 12,
                      .Burst = -1});
    } else {
        // Intact param 2 stays still and fires the roaming craft's pattern every frame, with its
        // small shots at 15 instead of 12.
        if (FrameCounter % 2 == 0) {
            FireShot({.Kind = kShotSmall, .X = e.X - 16, .Y = e.Y + 72, .Angle = 90, .Speed = 15});
            FireShot({.Kind = kShotSmall, .X = e.X + 16, .Y = e.Y + 72, .Angle = 90, .Speed = 15});
        }
        FireShot({.Kind = kShotMedium, .X = e.X + 2, .Y = e.Y + 32, .Angle = 90, .Speed = 15});
    }
}

// ---- Twin-muzzle craft (110) ---------------------------------------------------------------

// One muzzle of the twin-muzzle craft: an aimed column or a random ring, alternately.
void TwinMuzzle(float mx, float my, int32_t& alternation) {
    // The flag is a work slot passed by reference, so each muzzle keeps its own phase between
    // calls. The column is 6 aimed bullets from 14 down to 9; the ring speed is drawn from 4 to 7,
    // then rounded.
    if (alternation != 0) {
        FireColumn({.Kind = kShotSmall,
                    .X = mx,
                    .Y = my,
                    .Angle = R(Aim(mx, my)),
                    .Speed = 14,
                    .Count = 6,
                    .Step = 1});
        alternation = 0;
    } else {
        const float speed = Rndf(4, 7);
        FireRing({.Kind = kShotSmall, .X = mx, .Y = my, .Speed = speed, .Ways = Rnd(14, 18)});
        alternation = 1;
    }
}

// Twin-muzzle craft: crosses in, brakes, drifts up firing from both muzzles out of step.
void TwinMuzzleCraft(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        if (param == 1) {
            e.VX = -24;
            w[twin_muzzle::kBrakeStep] = 4;
        } else {
            e.VX = 24;
            w[twin_muzzle::kBrakeStep] = -4;
        }
        e.VY = 2;
        w[twin_muzzle::kBrakeAge] = 20;
        w[twin_muzzle::kActive] = 0;
        w[twin_muzzle::kLeaveAge] = 180;
        // Starting flags 0 and 1 keep the muzzles out of step: in every volley one fires the
        // column and the other the ring.
        w[twin_muzzle::kLeftAims] = 0;
        w[twin_muzzle::kRightAims] = 1;
    }
    if (w[twin_muzzle::kActive] != 0) {
        if (t >= 180) {
            // From t 180 it falls away, 1 faster each frame.
            e.VX = 0;
            e.VY += 1;
        } else if (FrameCounter % 20 == 0) {
            TwinMuzzle(e.X - 33, e.Y, w[twin_muzzle::kLeftAims]);
            TwinMuzzle(e.X + 32, e.Y, w[twin_muzzle::kRightAims]);
        }
    } else if (t >= 20) {
        // Same brake as the gunship: VX reaches exactly 0 at t 25, and at t 26 the craft turns
        // active and drifts up at 0.3.
        if (e.VX == 0) {
            w[twin_muzzle::kActive] = 1;
            e.VY = -0.3f;
        } else {
            e.VX += static_cast<float>(w[twin_muzzle::kBrakeStep]);
        }
    }
}

// ---- Cruising ring craft (111) -------------------------------------------------------------

void RingCruiser(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        if (param == 1) {
            e.VX = -24;
            w[ring_cruiser::kBrakeStep] = 4;
            // The cruise speed of 2 runs against the entry direction: param 1 brakes from 24
            // leftward, then cruises right at 2.
            w[ring_cruiser::kCruiseVX] = 2;
        } else {
            e.VX = 24;
            w[ring_cruiser::kBrakeStep] = -4;
            w[ring_cruiser::kCruiseVX] = -2;
        }
        e.VY = 2;
        w[ring_cruiser::kBrakeAge] = 20;
        w[ring_cruiser::kActive] = 0;
        w[ring_cruiser::kLeaveAge] = 220;
        w[ring_cruiser::kFanNext] = 0;
    }
    if (w[ring_cruiser::kActive] != 0) {
        if (t < 220) {
            e.VX = static_cast<float>(w[ring_cruiser::kCruiseVX]);
            // Every 15 frames it alternates an aimed fan of 3 large bullets 20 degrees apart with
            // a small ring. FireRing passes the ring's Count 3 and Step 1 to each column, so each
            // direction gets three bullets at 8, 7 and 6.
            if (FrameCounter % 15 == 0) {
                if (w[ring_cruiser::kFanNext] != 0) {
                    FireFan({.Kind = kShotLarge,
                             .X = e.X,
                             .Y = e.Y - 19,
                             .Angle = R(Aim(e.X, e.Y - 19)),
                             .Speed = 8,
                             .Ways = 3,
                             .Spread = 20});
                    w[ring_cruiser::kFanNext] = 0;
                } else {
                    FireRing({.Kind = kShotSmall,
                              .X = e.X,
                              .Y = e.Y - 19,
                              .Speed = 8,
                              .Ways = Rnd(14, 18),
                              .Count = 3,
                              .Step = 1});
                    w[ring_cruiser::kFanNext] = 1;
                }
            }
        } else {
            // From t 220 it stops moving sideways and falls away.
            e.VX = 0;
            e.VY += 1;
        }
    } else if (t >= 20) {
        if (e.VX == 0) {
            w[ring_cruiser::kActive] = 1;
            w[ring_cruiser::kLevel] = 1; // drawn level from now on
            e.VY = -0.3f;
        } else {
            e.VX += static_cast<float>(w[ring_cruiser::kBrakeStep]);
        }
    }
}

// ---- Curving craft (112) -------------------------------------------------------------------

void CurvingCraft(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        e.Facing = 90;
        e.Speed = 8;
        // Param 0 turns +2 a frame from 90 to 146, param 1 -2 a frame from 90 to 34. Both spans
        // are 56 degrees, 28 frames, so the turn stops exactly on the final facing.
        w[curving::kTurnStep] = param == 0 ? 2 : -2;
        w[curving::kLastFacing] = param == 0 ? 146 : 34;
        e.VX = 0;
        e.VY = 8;
        // The firing age is drawn once at set-up; until then the craft drops straight at 8.
        w[curving::kFireAge] = Rnd(10, 18);
    }
    // On that single frame both guns fire a column of 6 straight down, from 10 to 7.5 in steps of
    // 0.5.
    if (t == w[curving::kFireAge]) {
        FireColumn({.Kind = kShotSmall,
                    .X = e.X - 15,
                    .Y = e.Y - 13,
                    .Angle = 90,
                    .Speed = 10,
                    .Count = 6,
                    .Step = 0.5f});
        FireColumn({.Kind = kShotSmall,
                    .X = e.X + 14,
                    .Y = e.Y - 13,
                    .Angle = 90,
                    .Speed = 10,
                    .Count = 6,
                    .Step = 0.5f});
    }
    // After firing, heading and velocity are rebuilt every frame: the craft turns until it faces
    // the final facing, then flies straight along it.
    if (t > w[curving::kFireAge]) {
        if (e.Facing != w[curving::kLastFacing])
            e.Facing = kit::Wrap(e.Facing + w[curving::kTurnStep]);
        const Offset v = PolarOffset(e.Facing, e.Speed);
        e.VX = v.dx;
        e.VY = v.dy;
    }
}

// ---- Opening pod (113) ---------------------------------------------------------------------

void OpeningPod(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        w[pod::kStopped] = 0;
        w[pod::kArmsOpen] = 0;
        w[pod::kOpenedAt] = 0;
        // Param 1 later drifts toward negative X and fires its left arm first; param 0 drifts the
        // other way and fires its right arm first.
        if (param == 1) {
            w[pod::kDriftVX] = -1;
            w[pod::kRightArmNext] = 0;
        } else {
            w[pod::kDriftVX] = 1;
            w[pod::kRightArmNext] = 1;
        }
        e.VX = 0;
        e.VY = -18;
    }
    // Arm parts are looked up every frame and may be null, so every use is guarded.
    EnemyPart* leftArm = kit::SlotPart(e, pod::part::kLeftArm);
    EnemyPart* rightArm = kit::SlotPart(e, pod::part::kRightArm);
    const float half = static_cast<float>(e.Width) / 2;
    if (w[pod::kStopped] == 0) {
        // Braking only starts once the pod is above mid-playfield. From -18 it reaches 0 after 18
        // frames and is marked stopped on the next.
        if (e.Y < PlayfieldHeight / 2) {
            if (e.VY < 0) {
                e.VY += 1;
            } else {
                e.VY = 0;
                w[pod::kStopped] = 1;
            }
        }
    } else if (w[pod::kArmsOpen] == 0) {
        // Each arm slides out 1 a frame while inside its edge of the pod's width. As soon as one
        // arm is out, or missing, the arms count as open, so the other arm stops where it is.
        if (leftArm && e.X - half < leftArm->X) {
            leftArm->X -= 1;
        } else {
            w[pod::kArmsOpen] = 1;
            w[pod::kOpenedAt] = t;
        }
        if (rightArm && e.X + half > rightArm->X) {
            rightArm->X += 1;
        } else {
            w[pod::kArmsOpen] = 1;
            w[pod::kOpenedAt] = t;
        }
    } else if (t - w[pod::kOpenedAt] >= 200) {
        // 200 frames after opening it draws the arms in by 0.5 a frame and climbs away, 0.5 faster
        // each frame.
        e.VX = 0;
        if (leftArm) leftArm->X += 0.5f;
        if (rightArm) rightArm->X -= 0.5f;
        e.VY -= 0.5f;
    } else {
        // While open it sinks at 0.2 and drifts sideways by its param's step. Every 15 frames the
        // arms take turns to fire a 15-way ring (24 degrees apart, 15 directions); the turn of an
        // arm no longer in use passes without a shot.
        e.VY = 0.2f;
        e.VX = static_cast<float>(w[pod::kDriftVX]);
        if (FrameCounter % 15 == 0) {
            if (w[pod::kRightArmNext] != 0) {
                if (rightArm && rightArm->InUse)
                    FireRing({.Kind = kShotSmall,
                              .X = rightArm->X - 3,
                              .Y = rightArm->Y - 29,
                              .Speed = 8,
                              .Ways = 15});
                w[pod::kRightArmNext] = 0;
            } else {
                if (leftArm && leftArm->InUse)
                    FireRing({.Kind = kShotSmall,
                              .X = leftArm->X + 3,
                              .Y = leftArm->Y - 29,
                              .Speed = 8,
                              .Ways = 15});
                w[pod::kRightArmNext] = 1;
            }
        }
        // Two medium shots go straight down on every open frame.
        FireShot({.Kind = kShotMedium, .X = e.X - 18, .Y = e.Y + 64, .Angle = 90, .Speed = 15});
        FireShot({.Kind = kShotMedium, .X = e.X + 18, .Y = e.Y + 64, .Angle = 90, .Speed = 15});
    }
}

// ---- Rising carrier (115) ------------------------------------------------------------------

void RisingCarrier(Enemy& e, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        e.VX = 0;
        // It never changes its velocity after set-up; it only fires.
        e.VY = -1.5f;
        w[rising_carrier::kRightNext] = 0;
    }
    // The volleys follow the global FrameCounter rather than the craft's age, so their timing
    // depends on when it spawned.
    if (FrameCounter % 25 == 0) {
        FireShot({.Kind = kShotLarge, .X = e.X - 19, .Y = e.Y - 86, .Angle = 270, .Speed = 4});
        FireShot({.Kind = kShotLarge, .X = e.X + 18, .Y = e.Y - 86, .Angle = 270, .Speed = 4});
    }
    if (FrameCounter % 40 == 0) {
        // Every 40 frames, from each side in turn, a 12-way ring of shells, 30 degrees apart.
        // Burst stays 0, so these shells never burst and fly until they leave.
        if (w[rising_carrier::kRightNext] != 0) {
            FireRing({.Kind = kShotShell, .X = e.X + 38, .Y = e.Y + 68, .Speed = 4, .Ways = 12});
            w[rising_carrier::kRightNext] = 0;
        } else {
            FireRing({.Kind = kShotShell, .X = e.X - 38, .Y = e.Y + 68, .Speed = 4, .Ways = 12});
            w[rising_carrier::kRightNext] = 1;
        }
    }
}

// ---- Rising gunship (116) ------------------------------------------------------------------

void RisingGunship(Enemy& e, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        e.VX = 0;
        // Shoots up at 31 and sheds 1 a frame, reaching 0 after 31 frames.
        e.VY = -31;
        w[rising_gunship::kActive] = 0;
        w[rising_gunship::kRightNext] = 0;
    }
    if (w[rising_gunship::kActive] != 0) {
        // Active for 120 frames. After that it stops steering and climbs away, 1 faster each
        // frame, and the return skips the firing.
        if (t - w[rising_gunship::kActiveFrom] > 120) {
            e.VX = 0;
            e.VY -= 1;
            return;
        }
        // Soft bounds: VX and VY are pushed 1 a frame back toward x between 120 and width minus
        // 120 and y between 110 and 160, up to 10 sideways and 2 vertically.
        if (e.X < 120 && e.VX < 10) e.VX += 1;
        if (e.X > PlayfieldWidth - 120 && e.VX > -10) e.VX -= 1;
        if (e.Y < 110 && e.VY < 2) e.VY += 1;
        if (e.Y > 160 && e.VY > -2) e.VY -= 1;
        if (FrameCounter % 15 == 0) {
            // Every 15 frames the muzzle 53 pixels to one side, alternating, fires an aimed 3-way
            // fan 25 degrees apart; each column is two bullets, at 12 and 10.
            const float mx = w[rising_gunship::kRightNext] != 0 ? e.X + 53 : e.X - 53;
            FireFan({.Kind = kShotLarge,
                     .X = mx,
                     .Y = e.Y + 24,
                     .Angle = R(Aim(mx, e.Y + 24)),
                     .Speed = 12,
                     .Ways = 3,
                     .Spread = 25,
                     .Count = 2,
                     .Step = 2});
            w[rising_gunship::kRightNext] = w[rising_gunship::kRightNext] != 0 ? 0 : 1;
        }
    } else if (e.VY < 0) {
        e.VY += 1;
        // State turns Vulnerable on the first rising frame with the centre at or above
        // mid-playfield.
        if (e.Y <= PlayfieldHeight / 2) e.State = kEnemyVulnerable;
    } else {
        // At the top it picks its start velocity: VX 10 unless the first draw makes it -4, and VY
        // 2 unless the second draw makes it -2.
        e.VX = 10;
        e.VY = 2;
        if (Rnd(1, 10) <= 5) e.VX = -4;
        if (Rnd(1, 10) <= 5) e.VY = -2;
        w[rising_gunship::kActive] = 1;
        w[rising_gunship::kActiveFrom] = t;
    }
}

// ---- Beam cruiser (117) --------------------------------------------------------------------

void BeamCruiser(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        w[beam_cruiser::kMirrored] = param; // param 1 is drawn mirrored
        e.VX = 0;
        // Enters at 23 and sheds 1 a frame, then holds for 200 frames from activation.
        e.VY = 23;
        w[beam_cruiser::kActive] = 0;
    }
    if (w[beam_cruiser::kActive] == 0) {
        if (e.VY > 0) {
            e.VY -= 1;
        } else {
            w[beam_cruiser::kActive] = 1;
            w[beam_cruiser::kActiveFrom] = t;
        }
    } else if (t - w[beam_cruiser::kActiveFrom] > 200) {
        // More than 200 frames after activation it falls away, 1 faster each frame.
        e.VY += 1;
    } else {
        // Every active frame a beam shot goes straight down at 32 from the side param picks. Every
        // 10 frames of the craft's own age, an aimed 3-way fan fires from the opposite side.
        FireShot({.Kind = kShotBeam,
                  .X = param == 0 ? e.X + 13 : e.X - 13,
                  .Y = e.Y + 114,
                  .Angle = 90,
                  .Speed = 32});
        if (t % 10 == 0) {
            const float m = param == 0 ? e.X - 15 : e.X + 15;
            FireFan({.Kind = kShotLarge,
                     .X = m,
                     .Y = e.Y - 34,
                     .Angle = R(Aim(m, e.Y - 34)),
                     .Speed = 8,
                     .Ways = 3,
                     .Spread = 25});
        }
    }
}

// ---- Side cruiser (401) --------------------------------------------------------------------

void SideCruiser(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        // Enters sideways at 14.5 with 2 downward. Braking by 0.5 a frame takes VX to exactly 0
        // after 29 frames, t 0 to 28, so the craft is marked stopped at t 29, well before t 145.
        e.VX = param == 0 ? 14.5f : -14.5f;
        e.VY = 2;
        w[side_cruiser::kStopped] = 0;
    }
    if (w[side_cruiser::kStopped] != 0) {
        // Once stopped, VY loses 0.1 a frame: the sinking craft slows, halts, then climbs.
        AddInDouble(e.VY, -0.1);
        // At t 145 only: a slow homing bullet from one side and a 36-way ring of shells from the
        // other; the shells have no Burst, so they do not burst.
        if (t == 145) {
            const float sx = param == 1 ? e.X + 42 : e.X - 42;
            const float rx = param == 1 ? e.X - 42 : e.X + 42;
            FireShot({.Kind = kShotHoming,
                      .X = sx,
                      .Y = e.Y - 44,
                      .Angle = R(Aim(sx, e.Y - 44)),
                      .Speed = 2});
            FireRing({.Kind = kShotShell, .X = rx, .Y = e.Y - 44, .Speed = 6, .Ways = 36});
        }
    } else if (e.VX == 0) {
        w[side_cruiser::kStopped] = 1;
    } else {
        e.VX += param == 0 ? -0.5f : 0.5f;
        // While braking, the downward speed grows by 0.05 a frame while below 6.
        if (e.VY < 6) AddInDouble(e.VY, 0.05);
    }
}

} // namespace

// Runs one behaviour step for the enemy at index. t is its age from kit::Age, and each craft's
// set-up branch runs when t is 0. A param outside a craft's accepted values, or a type with no
// case here, runs no step.
void UpdateMidSizeCraft(int32_t index, int32_t param) {
    Enemy& e = Enemies[static_cast<size_t>(index)];
    const int32_t t = kit::Age(e);
    switch (e.Type) {
    case kEnemyGunship:
        if (param >= 0 && param <= 2) Gunship(e, param, t);
        break;
    case kEnemyHeavyGunship:
        if (param == 0) HeavyGunship(e, t);
        break;
    case kEnemyBeamGunship:
        if (param >= 0 && param <= 5) BeamGunship(e, param, t);
        break;
    case kEnemyTurretCarrier:
        if (param == 0 || param == 1) TurretCarrier(e, param, t);
        break;
    case kEnemyArmouredRover:
        // Type 104 splits on param: 0 roams, while 1 and 2 hold.
        if (param == 0) ArmouredRover(e, t);
        if (param == 1 || param == 2) ArmouredHolder(e, param, t);
        break;
    case kEnemyTwinMuzzleCraft:
        if (param == 0 || param == 1) TwinMuzzleCraft(e, param, t);
        break;
    case kEnemyRingCruiser:
        if (param == 0 || param == 1) RingCruiser(e, param, t);
        break;
    case kEnemyCurvingCraft:
        if (param == 0 || param == 1) CurvingCraft(e, param, t);
        break;
    case kEnemyOpeningPod:
        if (param == 0 || param == 1) OpeningPod(e, param, t);
        break;
    case kEnemyRisingCarrier:
        if (param == 0) RisingCarrier(e, t);
        break;
    case kEnemyRisingGunship:
        if (param == 0) RisingGunship(e, t);
        break;
    case kEnemyBeamCruiser:
        if (param == 0 || param == 1) BeamCruiser(e, param, t);
        break;
    case kEnemySideCruiser:
        if (param == 0 || param == 1) SideCruiser(e, param, t);
        break;
    default:
        break;
    }
}
