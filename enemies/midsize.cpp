// The mid-size craft: fly in, brake, hold a firing program for a fixed time, leave.
#include "enemies/behaviours.h"

#include "base/shell_flags.h"
#include "enemies/behaviour_kit.h"
#include "enemies/enemy_shots.h"

using kit::Aim;
using kit::R;

namespace {

// Gunship with two side hit zones: crosses in from a side (params 0, 1) or drops in (param 2),
// alternates aimed fans from its two muzzles, leaves after 160 frames.
void Gunship(Enemy& e, int32_t param, int32_t t) {
    // Work entries hold this craft's state between frames. w[0] is the braking step, w[2] the
    // firing flag and w[4] the muzzle toggle.
    auto& w = e.Work;
    // Side entries start at 24 pixels a frame with a braking step of the opposite sign. From t =
    // 20, VX goes 20, 16, 12, 8, 4 and reaches 0 at t = 25, so firing starts at t = 26.
    if (t == 0) {
        if (param == 0) {
            e.VX = 24;
            w[0] = -4;
            e.VY = 2;
        } else if (param == 1) {
            e.VX = -24;
            w[0] = 4;
            e.VY = 2;
        } else {
            e.VX = 0;
            e.VY = 16;
        }
        w[1] = 20;
        w[2] = 0;
        w[3] = 160;
        w[4] = 0;
    }
    // Once w[2] is set, the craft only fires or leaves; it never returns to braking.
    if (w[2] != 0) {
        if (t >= 160) {
            // Param 2 falls away faster and faster. The side entries sink at 8 and speed up back
            // toward the side they came from: param 0 entered moving right and leaves moving left.
            if (param == 2) {
                e.VY += 1;
            } else {
                e.VY = 8;
                e.VX += param == 0 ? -1 : 1;
            }
        } else if (FrameCounter % 20 == 0) {
            // Both muzzles aim from the left one.
            const int32_t g = R(Aim(e.X - 14, e.Y + 56));
            // w[4] alternates between the right and left muzzle, one fan every 20 frames.
            if (w[4] != 0) {
                FireFan(0, e.X + 14, e.Y + 56, g, 6, 3, 30, 0, 1, 1);
                w[4] = 0;
            } else {
                FireFan(0, e.X - 14, e.Y + 56, g, 6, 3, 30, 0, 1, 1);
                w[4] = 1;
            }
        }
    } else if (param == 2) {
        if (e.VY > 1)
            e.VY -= 1;
        else
            w[2] = 1;
    } else if (t >= 20) {
        if (e.VX == 0) {
            w[2] = 1;
            e.VY = -1;
        } else {
            e.VX += static_cast<float>(w[0]);
        }
    }
}

// Heavy gunship: ten shaking aimed pairs, then two double rings, over and over until t = 250.
void HeavyGunship(Enemy& e, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        // w[1] marks arrival, w[2] counts volleys left and w[3] selects the ring phase (non-zero)
        // or the aimed-pair phase (zero).
        w[1] = 0;
        w[2] = 10;
        w[3] = 0;
        w[4] = 250;
        e.VY = 21;
    }
    if (w[1] == 0) {
        if (e.VY > 0) {
            e.VY -= 1;
        } else {
            // After a 21-frame drop the craft drifts diagonally; the pair phase then flips VX
            // every frame, which makes the craft shake.
            e.VX = 0.5f;
            e.VY = -0.5f;
            w[1] = 1;
        }
    } else if (t >= 250) {
        e.VX = 0;
        e.VY += 1;
    } else if (w[3] != 0) {
        // Ring phase: two double rings, one every 15 frames, then back to ten pairs with VX reset
        // to 1.
        if (w[2] <= 0) {
            e.VX = 1;
            w[2] = 10;
            w[3] = 0;
        } else {
            e.VX = 0;
            if (FrameCounter % 15 == 0) {
                FireRing(1, e.X - 44, e.Y - 8, 6, RandomInt(12, 16), 1, 0, 1, 1);
                FireRing(1, e.X + 43, e.Y - 8, 6, RandomInt(12, 16), 1, 0, 1, 1);
                w[2] -= 1;
            }
        }
    } else {
        // When the ten pairs are spent, two ring volleys follow.
        if (w[2] <= 0) {
            w[2] = 2;
            w[3] = 1;
        } else {
            e.VX = -e.VX;
            if (FrameCounter % 4 == 0) {
                // Both guns aim from the left muzzle; each shot draws its spread, then its speed.
                const int32_t a1 =
                    R(Aim(e.X - 44, e.Y - 8) + static_cast<float>(RandomInt(-15, 15)));
                const float s1 = RandomFloat(4, 8);
                FireShot(0, e.X - 44, e.Y - 8, a1, s1, 0);
                const int32_t a2 =
                    R(Aim(e.X - 44, e.Y - 8) + static_cast<float>(RandomInt(-15, 15)));
                const float s2 = RandomFloat(4, 8);
                FireShot(0, e.X + 43, e.Y - 8, a2, s2, 0);
                w[2] -= 1;
            }
        }
    }
}

// Beam gunship: drops in, rings every 30 frames, params 0..2 stream bullets straight down.
void BeamGunship(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        // w[0] is the sideways push when leaving: params 1 and 4 drift left, 2 and 5 drift right,
        // and the others leave straight down.
        w[0] = (param == 1 || param == 4) ? -1 : (param == 2 || param == 5) ? 1 : 0;
        e.VX = 0;
        e.VY = 16;
        w[1] = 0;
        w[2] = 160;
    }
    if (w[1] == 0) {
        if (e.VY > 1)
            e.VY -= 1;
        else
            w[1] = 1;
    } else if (t > 160) {
        e.VY += 1;
        e.VX += static_cast<float>(w[0]);
    } else {
        if (FrameCounter % 30 == 0) {
            const float speed = RandomFloat(6, 8);
            FireRing(0, e.X, e.Y - 1, speed, RandomInt(12, 16), 1, 0, 1, 1);
        }
        // Only params 0..2 fire the kind-3 stream, one shot every frame while holding.
        if (param <= 2) FireShot(3, e.X, e.Y + 68, 90, 16, 0);
    }
}

// Turret carrier: comes in from below along 330 or 210 degrees, starts its two turrets and
// fires split columns from alternating muzzles.
void TurretCarrier(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        w[0] = 0;
        w[1] = 0;
        w[2] = 240;
        w[3] = 0;
        // Speed falls by 1 a frame from 32, so the craft glides for 32 frames along its facing and
        // stops.
        e.Speed = 32;
        e.Facing = param == 0 ? 330 : 210;
    }
    if (w[0] == 0) {
        if (e.Speed > 0) {
            const Offset v = PolarOffset(e.Facing, e.Speed);
            e.VX = v.dx;
            e.VY = v.dy;
            e.Speed -= 1;
        } else {
            w[0] = 1;
            e.VX = 0;
            e.VY = 0;
        }
    } else if (t < 240) {
        // w[1] makes the turret start happen once, on the first holding frame; slots 0 and 1 hold
        // type 103's two held parts.
        if (w[1] == 0) {
            kit::ActivateSlot(e, 0);
            kit::ActivateSlot(e, 1);
            w[1] = 1;
        }
        if (FrameCounter % 25 == 0) {
            float mx;
            // w[3] alternates between the muzzles 10 pixels right and left of centre.
            if (w[3] != 0) {
                mx = e.X + 10;
                w[3] = 0;
            } else {
                mx = e.X - 10;
                w[3] = 1;
            }
            const float my = e.Y - 32;
            const int32_t g = R(Aim(mx, my));
            // Each volley is two columns, 30 degrees either side of the aim.
            FireColumn(1, mx, my, kit::Wrap(g - 30), 10, 4, 1, 0);
            FireColumn(1, mx, my, kit::Wrap(g + 30), 10, 4, 1, 0);
        }
    } else {
        e.VX = 0;
        e.VY += 0.5f;
    }
}

// In type 104's row, slots 1 and 2 hold the two held side parts; slot 0, the centre gun, is not
// activated here.
void ActivateSideTurrets(const Enemy& e) {
    kit::ActivateSlot(e, 1);
    kit::ActivateSlot(e, 2);
}

// Armoured gunship, param 0: drifts sideways trembling, stops to fire; losing any armed part
// stops it for 100 frames while its side turrets fight, then it sinks away.
void ArmouredRover(Enemy& e, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        // w[2] is the firing budget (40 frames) and w[3] the moving budget (80 frames). w[4] and
        // w[5] save the velocity to resume after firing, w[6] is the last frame all parts were
        // intact, w[7] the 100-frame pause and w[9] the arrival frame.
        w[0] = 0;
        w[1] = 0;
        w[2] = 40;
        w[3] = 80;
        w[7] = 100;
        w[8] = 400;
        e.VX = 0;
        e.VY = 20;
    }
    if (w[0] == 0) {
        if (e.VY > 0) {
            e.VY -= 1;
        } else {
            w[0] = 1;
            w[9] = t;
            // Each axis picks its sign from its own draw, an even split between 1..5 and 6..10.
            e.VX = RandomInt(1, 10) > 5 ? -5.0f : 5.0f;
            e.VY = RandomInt(1, 10) > 5 ? 1.0f : -1.0f;
        }
    } else if (e.PartCount == 3) {
        if (t - w[9] < 400) {
            // When the moving budget runs out, the craft stops and fires for 40 frames, then
            // resets both budgets and resumes the saved velocity.
            if (w[3] < 1) {
                e.VX = 0;
                e.VY = 0;
                if (w[2] < 1) {
                    w[2] = 40;
                    w[3] = 80;
                    e.VX = static_cast<float>(w[4]);
                    e.VY = static_cast<float>(w[5]);
                } else {
                    if (FrameCounter % 2 == 0) {
                        FireShot(0, e.X - 16, e.Y + 72, 90, 12, 0);
                        FireShot(0, e.X + 16, e.Y + 72, 90, 12, 0);
                    }
                    FireShot(3, e.X + 2, e.Y + 32, 90, 15, 0);
                    w[2] -= 1;
                }
            } else {
                const float width = static_cast<float>(e.Width);
                if (FrameCounter % 2 == 0) {
                    // Near either side edge, VX is pushed back inward by 1 every other frame, up
                    // to 5.
                    if (e.X < width && e.VX < 5) e.VX += 1;
                    if (e.X > PlayfieldWidth - width && e.VX > -5) e.VX -= 1;
                }
                // With a 128-pixel craft this window always holds: it trembles vertically.
                if (e.Y < static_cast<float>(e.Height) / 2 || e.Y > PlayfieldHeight / 10)
                    e.VY = -e.VY;
                w[3] -= 1;
                w[4] = R(e.VX);
                w[5] = R(e.VY);
            }
            // Updated every intact frame, so the 100-frame pause after a loss is counted from the
            // last intact frame.
            w[6] = t;
        } else {
            e.VX = 0;
            e.VY += 1;
        }
    } else {
        if (t - w[6] < w[7]) {
            e.VX = 0;
            e.VY = 0;
            ActivateSideTurrets(e);
        } else {
            e.VY += 1;
        }
    }
}

// Armoured gunship, params 1 and 2: drops in and holds, firing down; a lost part stops the
// program and the side turrets take over.
void ArmouredHolder(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        w[0] = 0;
        e.VX = 0;
        // Param 1 drops in for 23 frames, param 2 for 20, each braking by 1 a frame.
        e.VY = param == 1 ? 23.0f : 20.0f;
    }
    if (w[0] == 0) {
        if (e.VY > 0) {
            e.VY -= 1;
        } else {
            w[0] = 1;
            w[1] = t;
        }
    } else if (t - w[1] > (param == 1 ? 299 : 200)) {
        e.VY += 1;
    } else if (e.PartCount != 3) {
        if (param == 1) e.VY = 0;
        ActivateSideTurrets(e);
    } else if (param == 1) {
        e.VY = -0.5f;
        // Param 1 drifts slowly upward and fires one kind-5 shot every 80 frames, with burst
        // passed as -1.
        if (FrameCounter % 80 == 0) FireShot(5, e.X + 2, e.Y + 40, 90, 12, -1);
    } else {
        if (FrameCounter % 2 == 0) {
            FireShot(0, e.X - 16, e.Y + 72, 90, 15, 0);
            FireShot(0, e.X + 16, e.Y + 72, 90, 15, 0);
        }
        FireShot(3, e.X + 2, e.Y + 32, 90, 15, 0);
    }
}

// One muzzle of the twin-muzzle craft: an aimed column or a random ring, alternately.
void TwinMuzzle(float mx, float my, int32_t& alternation) {
    // The flag flips on each call, so the muzzle alternates between an aimed column and a ring of
    // 14..18 ways.
    if (alternation != 0) {
        FireColumn(0, mx, my, R(Aim(mx, my)), 14, 6, 1, 0);
        alternation = 0;
    } else {
        const float speed = RandomFloat(4, 7);
        FireRing(0, mx, my, speed, RandomInt(14, 18), 1, 0, 1, 1);
        alternation = 1;
    }
}

// Twin-muzzle craft: crosses in, brakes, drifts up firing from both muzzles out of step.
void TwinMuzzleCraft(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        if (param == 1) {
            e.VX = -24;
            w[0] = 4;
        } else {
            e.VX = 24;
            w[0] = -4;
        }
        e.VY = 2;
        w[1] = 20;
        w[2] = 0;
        w[3] = 180;
        w[4] = 0;
        // The two flags start opposite, so on each volley one muzzle fires a column while the
        // other fires a ring.
        w[5] = 1;
    }
    if (w[2] != 0) {
        if (t >= 180) {
            e.VX = 0;
            e.VY += 1;
        } else if (FrameCounter % 20 == 0) {
            TwinMuzzle(e.X - 33, e.Y, w[4]);
            TwinMuzzle(e.X + 32, e.Y, w[5]);
        }
    } else if (t >= 20) {
        if (e.VX == 0) {
            w[2] = 1;
            // After braking, it drifts upward at 0.3 pixels a frame while firing.
            e.VY = -0.3f;
        } else {
            e.VX += static_cast<float>(w[0]);
        }
    }
}

// Cruising ring craft: crosses in, brakes, cruises back the way it came, fans and rings.
void RingCruiser(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        if (param == 1) {
            e.VX = -24;
            w[0] = 4;
            // w[5] is the cruise speed, opposite to the entry direction: param 1 enters moving
            // left and cruises right at 2.
            w[5] = 2;
        } else {
            e.VX = 24;
            w[0] = -4;
            w[5] = -2;
        }
        e.VY = 2;
        w[1] = 20;
        w[2] = 0;
        w[3] = 220;
        w[4] = 0;
    }
    if (w[2] != 0) {
        if (t < 220) {
            e.VX = static_cast<float>(w[5]);
            if (FrameCounter % 15 == 0) {
                // Every 15 frames it alternates between an aimed three-way fan and a ring from the
                // same point.
                if (w[4] != 0) {
                    FireFan(1, e.X, e.Y - 19, R(Aim(e.X, e.Y - 19)), 8, 3, 20, 0, 1, 1);
                    w[4] = 0;
                } else {
                    FireRing(0, e.X, e.Y - 19, 8, RandomInt(14, 18), 1, 0, 3, 1);
                    w[4] = 1;
                }
            }
        } else {
            e.VX = 0;
            e.VY += 1;
        }
    } else if (t >= 20) {
        if (e.VX == 0) {
            w[2] = 1;
            w[15] = 1; // drawn level from now on
            e.VY = -0.3f;
        } else {
            e.VX += static_cast<float>(w[0]);
        }
    }
}

// Curving twin-column craft: one double column at a random moment, then a curve away.
void CurvingCraft(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        e.Facing = 90;
        e.Speed = 8;
        // w[0] is the turn step and w[1] the target facing. Turning 2 degrees a frame from 90
        // reaches 146 or 34 after 28 frames and stops there exactly, because 56 is a multiple of
        // 2.
        w[0] = param == 0 ? 2 : -2;
        w[1] = param == 0 ? 146 : 34;
        e.VX = 0;
        e.VY = 8;
        w[2] = RandomInt(10, 18);
    }
    // A single volley at a random age of 10..18; the curve starts on the next frame.
    if (t == w[2]) {
        FireColumn(0, e.X - 15, e.Y - 13, 90, 10, 6, 0.5f, 0);
        FireColumn(0, e.X + 14, e.Y - 13, 90, 10, 6, 0.5f, 0);
    }
    if (t > w[2]) {
        if (e.Facing != w[1]) e.Facing = kit::Wrap(e.Facing + w[0]);
        const Offset v = PolarOffset(e.Facing, e.Speed);
        e.VX = v.dx;
        e.VY = v.dy;
    }
}

// Opening pod: rises, brakes, slides its two armed arms out, drifts and fires, then closes and
// climbs away.
void OpeningPod(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        w[0] = 0;
        w[2] = 0;
        w[4] = 0;
        if (param == 1) {
            // w[1] is the drift direction while firing and w[3] picks which arm rings first.
            w[1] = -1;
            w[3] = 0;
        } else {
            w[1] = 1;
            w[3] = 1;
        }
        e.VX = 0;
        e.VY = -18;
    }
    // Slots 0 and 1 hold type 113's two armed parts. An empty slot gives nullptr, and every use
    // below checks for it.
    EnemyPart* arm0 = kit::SlotPart(e, 0);
    EnemyPart* arm1 = kit::SlotPart(e, 1);
    const float half = static_cast<float>(e.Width) / 2;
    if (w[0] == 0) {
        // Braking only starts once the pod has risen above mid-field.
        if (e.Y < PlayfieldHeight / 2) {
            if (e.VY < 0) {
                e.VY += 1;
            } else {
                e.VY = 0;
                w[0] = 1;
            }
        }
    } else if (w[2] == 0) {
        // Each arm slides outward 1 pixel a frame until it reaches the pod's half width. The slide
        // ends, and the firing clock w[4] starts, as soon as either arm is done or missing.
        if (arm0 && e.X - half < arm0->X) {
            arm0->X -= 1;
        } else {
            w[2] = 1;
            w[4] = t;
        }
        if (arm1 && e.X + half > arm1->X) {
            arm1->X += 1;
        } else {
            w[2] = 1;
            w[4] = t;
        }
    } else if (t - w[4] >= 200) {
        e.VX = 0;
        if (arm0) arm0->X += 0.5f;
        if (arm1) arm1->X -= 0.5f;
        e.VY -= 0.5f;
    } else {
        e.VY = 0.2f;
        e.VX = static_cast<float>(w[1]);
        if (FrameCounter % 15 == 0) {
            if (w[3] != 0) {
                // A slot can still name a record that is no longer in use, so only arms still in
                // use fire.
                if (arm1 && arm1->InUse) FireRing(0, arm1->X - 3, arm1->Y - 29, 8, 15, 1, 0, 1, 1);
                w[3] = 0;
            } else {
                if (arm0 && arm0->InUse) FireRing(0, arm0->X + 3, arm0->Y - 29, 8, 15, 1, 0, 1, 1);
                w[3] = 1;
            }
        }
        FireShot(3, e.X - 18, e.Y + 64, 90, 15, 0);
        FireShot(3, e.X + 18, e.Y + 64, 90, 15, 0);
    }
}

// Rising carrier: climbs slowly, shots upward and rings downward.
void RisingCarrier(Enemy& e, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        e.VX = 0;
        e.VY = -1.5f;
        w[0] = 0;
    }
    if (FrameCounter % 25 == 0) {
        FireShot(1, e.X - 19, e.Y - 86, 270, 4, 0);
        FireShot(1, e.X + 18, e.Y - 86, 270, 4, 0);
    }
    // Every 40 frames the ring alternates between the right and left lower muzzle.
    if (FrameCounter % 40 == 0) {
        if (w[0] != 0) {
            FireRing(2, e.X + 38, e.Y + 68, 4, 12, 1, 0, 1, 1);
            w[0] = 0;
        } else {
            FireRing(2, e.X - 38, e.Y + 68, 4, 12, 1, 0, 1, 1);
            w[0] = 1;
        }
    }
}

// Rising gunship: shoots up from below (dropping a starting shield in the upper half), weaves
// in a box firing fans for 120 frames, climbs away.
void RisingGunship(Enemy& e, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        e.VX = 0;
        // Rises from below at 31 pixels a frame, losing 1 a frame; w[2] later holds the frame the
        // weave began.
        e.VY = -31;
        w[0] = 0;
        w[1] = 0;
    }
    if (w[0] != 0) {
        // After 120 frames of weaving, it climbs away and skips the rest of the frame.
        if (t - w[2] > 120) {
            e.VX = 0;
            e.VY -= 1;
            return;
        }
        // Soft box: X is steered back inside 120 pixels of each edge and Y between 110 and 160.
        if (e.X < 120 && e.VX < 10) e.VX += 1;
        if (e.X > PlayfieldWidth - 120 && e.VX > -10) e.VX -= 1;
        if (e.Y < 110 && e.VY < 2) e.VY += 1;
        if (e.Y > 160 && e.VY > -2) e.VY -= 1;
        if (FrameCounter % 15 == 0) {
            const float mx = w[1] != 0 ? e.X + 53 : e.X - 53;
            FireFan(1, mx, e.Y + 24, R(Aim(mx, e.Y + 24)), 12, 3, 25, 0, 2, 2);
            w[1] = w[1] != 0 ? 0 : 1;
        }
    } else if (e.VY < 0) {
        e.VY += 1;
        // The starting shield drops once the craft is in the upper half of the playfield.
        if (e.Y <= PlayfieldHeight / 2) e.State = kEnemyVulnerable;
    } else {
        // Each axis independently has an even chance of its alternative start velocity.
        e.VX = 10;
        e.VY = 2;
        if (RandomInt(1, 10) <= 5) e.VX = -4;
        if (RandomInt(1, 10) <= 5) e.VY = -2;
        w[0] = 1;
        w[2] = t;
    }
}

// Beam cruiser: drops in, a heavy beam straight down and aimed fans, then sinks away.
void BeamCruiser(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        w[15] = param; // param 1 is drawn mirrored
        e.VX = 0;
        e.VY = 23;
        w[0] = 0;
    }
    if (w[0] == 0) {
        if (e.VY > 0) {
            e.VY -= 1;
        } else {
            w[0] = 1;
            w[1] = t;
        }
    } else if (t - w[1] > 200) {
        e.VY += 1;
    } else {
        // The heavy kind-4 beam fires every frame from the side the mirroring puts it on.
        FireShot(4, param == 0 ? e.X + 13 : e.X - 13, e.Y + 114, 90, 32, 0);
        // Uses the craft's age, not the global frame, so fans come every 10 frames of its life.
        if (t % 10 == 0) {
            const float m = param == 0 ? e.X - 15 : e.X + 15;
            FireFan(1, m, e.Y - 34, R(Aim(m, e.Y - 34)), 8, 3, 25, 0, 1, 1);
        }
    }
}

// Side cruiser: glides in from a side for 29 frames, sinks, stops and climbs back, firing once.
void SideCruiser(Enemy& e, int32_t param, int32_t t) {
    auto& w = e.Work;
    if (t == 0) {
        // Losing 0.5 a frame from 14.5, VX reaches 0 after 29 frames, and the glide ends there.
        e.VX = param == 0 ? 14.5f : -14.5f;
        e.VY = 2;
        w[0] = 0;
    }
    if (w[0] != 0) {
        // After stopping, VY loses 0.1 a frame, so the sink turns into a climb.
        AddInDouble(e.VY, -0.1);
        // Fires once, at age 145: an aimed kind-9 shot from one side and a 36-way ring from the
        // other.
        if (t == 145) {
            const float sx = param == 1 ? e.X + 42 : e.X - 42;
            const float rx = param == 1 ? e.X - 42 : e.X + 42;
            FireShot(9, sx, e.Y - 44, R(Aim(sx, e.Y - 44)), 2, 0);
            FireRing(2, rx, e.Y - 44, 6, 36, 1, 0, 1, 1);
        }
    } else if (e.VX == 0) {
        w[0] = 1;
    } else {
        e.VX += param == 0 ? -0.5f : 0.5f;
        if (e.VY < 6) AddInDouble(e.VY, 0.05);
    }
}

} // namespace

void UpdateMidSizeCraft(int32_t index, int32_t param) {
    Enemy& e = Enemies[static_cast<size_t>(index)];
    // t is the enemy's age in frames, measured from its spawn frame.
    const int32_t t = kit::Age(e);
    switch (e.Type) {
    case 100:
        // A param outside the values a type handles leaves the enemy untouched for the frame.
        if (param >= 0 && param <= 2) Gunship(e, param, t);
        break;
    case 101:
        if (param == 0) HeavyGunship(e, t);
        break;
    case 102:
        if (param >= 0 && param <= 5) BeamGunship(e, param, t);
        break;
    case 103:
        if (param == 0 || param == 1) TurretCarrier(e, param, t);
        break;
    case 104:
        if (param == 0) ArmouredRover(e, t);
        // Type 104 splits by param between the roving program (0) and the holding program (1, 2).
        if (param == 1 || param == 2) ArmouredHolder(e, param, t);
        break;
    case 110:
        if (param == 0 || param == 1) TwinMuzzleCraft(e, param, t);
        break;
    case 111:
        if (param == 0 || param == 1) RingCruiser(e, param, t);
        break;
    case 112:
        if (param == 0 || param == 1) CurvingCraft(e, param, t);
        break;
    case 113:
        if (param == 0 || param == 1) OpeningPod(e, param, t);
        break;
    case 115:
        if (param == 0) RisingCarrier(e, t);
        break;
    case 116:
        if (param == 0) RisingGunship(e, t);
        break;
    case 117:
        if (param == 0 || param == 1) BeamCruiser(e, param, t);
        break;
    case 401:
        if (param == 0 || param == 1) SideCruiser(e, param, t);
        break;
    default:
        break;
    }
}
