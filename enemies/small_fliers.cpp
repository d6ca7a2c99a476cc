// The small fliers: short-lived craft that swoop, weave, turn toward the ship and fire a few
// shots. Every random number is drawn in the order listed and only on the frames listed: replays
// depend on it, so draws that feed one call are taken into locals first.
#include "base/shell_flags.h"
#include "enemies/behaviour_kit.h"
#include "enemies/behaviours.h"
#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "play/math.h"
#include "play/play_state.h"
#include "play/ship_record.h"

#include <cmath>
#include <cstdlib>

using kit::Aim;
using kit::RFloat;
using kit::Rnd;
using kit::Rndf;
using kit::Turn;
using kit::Wrap;

namespace {

// The flag value the enemy record uses for true.
constexpr int16_t kTrue = -1;

// Sets the velocity to a vector of length speed at the given angle in whole degrees.
void SetPolarVelocity(Enemy& e, int32_t angle, float speed) {
    const Offset o = PolarOffset(angle, speed);
    e.VX = o.dx;
    e.VY = o.dy;
}
// A shot at the ship with a random spread and speed: the spread is drawn before the speed.
void FireAimedSpread(int32_t kind, const Enemy& e, int32_t spreadLow, int32_t spreadHigh,
                     float speedLow, float speedHigh) {
    const float aim = Aim(e.X, e.Y);
    const int32_t angle = RFloat(aim + static_cast<float>(Rnd(spreadLow, spreadHigh)));
    const float speed = Rndf(speedLow, speedHigh);
    FireShot(kind, e.X, e.Y, angle, speed, 0);
}

void Diver(Enemy& e, int32_t param, int32_t t) { // type 0
    auto& w = e.Work;
    const float H = PlayfieldHeight;
    // Params 0..3 dive at speed 10 after a random delay w0 of 5..20 frames. Params 2 and 3 fire
    // one downward shot 5 frames after that delay, with the angle drawn before the speed. From the
    // delay on, VX changes by 1 on every fourth age: odd params drift left and even ones right.
    if (param >= 0 && param <= 3) { // diving veer
        if (t == 0) {
            w[0] = Rnd(5, 20);
            e.VX = 0;
            e.VY = 10;
        }
        if (t - w[0] == 5 && param >= 2) {
            const int32_t angle = Rnd(80, 100);
            FireShot(0, e.X, e.Y, angle, Rndf(3, 8), 0);
        }
        if (t >= w[0] && t % 4 == 0) e.VX += (param % 2 != 0) ? -1.0f : 1.0f;
    } else if (param == 4 || param == 5) { // swoop at speed 20
        // The heading starts at 15 or 165 degrees and, after a delay of 5..15 frames, turns 2
        // degrees a frame until it reaches the other one. That turn takes 75 frames at speed 20.
        if (t == 0) {
            w[0] = param == 4 ? 15 : 165;
            w[1] = param == 4 ? 2 : -2;
            w[2] = param == 4 ? 165 : 15;
            w[3] = Rnd(5, 15);
        }
        if (t >= w[3]) {
            if (w[1] > 0 && w[0] < w[2]) w[0] += w[1];
            if (w[1] < 0 && w[0] > w[2]) w[0] += w[1];
            w[0] = Wrap(w[0]);
        }
        SetPolarVelocity(e, w[0], 20);
    } else if (param == 6 || param == 7) { // brake and turn back
        // VX starts at 30..35 in size and w0 holds the opposite unit step. Because VX starts whole
        // and changes by exactly 1, it lands on 0 and stops there while the enemy is above the
        // line.
        if (t == 0) {
            if (param == 6) {
                e.VX = static_cast<float>(Rnd(30, 35));
                w[0] = -1;
            } else {
                e.VX = static_cast<float>(Rnd(-30, -35));
                w[0] = 1;
            }
            e.VY = Rndf(2, 6);
        }
        if (e.Y < H / 2 - static_cast<float>(e.Height)) {
            if (e.VX != 0) e.VX += static_cast<float>(w[0]);
        } else {
            // Below the line it speeds back the other way and falls faster by 0.5 each frame.
            e.VX += static_cast<float>(w[0]);
            e.VY += 0.5f;
        }
    } else if (param == 8 || param == 9) { // side entry
        if (t == 0) {
            e.VX = static_cast<float>(param == 8 ? Rnd(10, 35) : Rnd(-10, -35));
            e.VY = Rndf(1, 3);
        }
        // The whole-number start speed is cut by 1 a frame until it reaches exactly 0.
        if (param == 8 && e.VX > 0) e.VX -= 1;
        if (param == 9 && e.VX < 0) e.VX += 1;
    } else if (param == 10 || param == 11) { // slow drop, then sideways
        if (t == 0) {
            e.VX = 0;
            e.VY = 1.5f;
        }
        // Once lower than a twelfth of the playfield, it speeds up sideways by 1 a frame: left for
        // param 10, right for param 11.
        if (e.Y > H / 12) e.VX += param == 10 ? -1.0f : 1.0f;
    }
}

void Circler(Enemy& e, int32_t param, int32_t t) { // type 1
    auto& w = e.Work;
    // Circles at speed 10. The heading w0 turns by w1, 4..8 degrees, on frames where the global
    // FrameCounter (not the age) is divisible by 5; param 1 turns the other way. w3 is the age of
    // the single aimed shot, 20..30.
    if (param == 0 || param == 1) { // circling
        if (t == 0) {
            e.Speed = 10;
            if (param == 1) {
                w[0] = 225;
                w[1] = Rnd(-8, -4);
            } else {
                w[0] = 315;
                w[1] = Rnd(4, 8);
            }
            w[3] = Rnd(20, 30);
        }
        if (FrameCounter % 5 == 0) {
            w[0] = Wrap(w[0] + w[1]);
            SetPolarVelocity(e, w[0], e.Speed);
        }
    } else if (param == 2 || param == 3) { // dive and loop
        // Falls straight at 16 until age w2 (10..15), then loops with the heading turning 4
        // degrees a frame at speed 18. Its shot time w3 (3..9) always comes before the loop
        // starts.
        if (t == 0) {
            w[0] = 90;
            w[1] = param == 2 ? -4 : 4;
            e.VX = 0;
            e.VY = 16;
            w[2] = Rnd(10, 15);
            w[3] = Rnd(3, 9);
        }
        if (t > w[2]) {
            w[0] += w[1]; // left unwrapped: the offset takes any whole angle
            SetPolarVelocity(e, w[0], 18);
        }
    } else if (param == 4) { // drop, aim, fire, fall away
        if (t == 0) {
            w[0] = 0;
            e.VY = 18;
        }
        // VY drops from 18 by 1 a frame and reaches 1 at age 16. It fires once on that frame, then
        // falls faster each frame while turning back to face down.
        if (w[0] == 0) {
            if (e.VY > 1) e.VY -= 1;
            e.Facing = RFloat(Aim(e.X, e.Y));
            if (e.VY == 1) {
                FireShot(0, e.X, e.Y, e.Facing, Rndf(4, 8), 0);
                w[0] = 1;
            }
        } else {
            e.VY += 1;
            e.Facing += 2 * Turn(e.Facing, 90); // may pass 359; the sprite allows for it
        }
        return;
    } else if (param == 5 || param == 6) { // enter, fire, turn back up
        // Enters downward at 10 and fires one aimed shot at age 15. After that it turns 5 degrees
        // a frame until it faces 270: 36 steps either way from 90.
        if (t == 0) {
            w[0] = 15;
            e.Speed = 10;
            e.Facing = 90;
            e.VX = 0;
            e.VY = 10;
        }
        if (t == 15) FireAimedSpread(0, e, -5, 5, 4, 6);
        if (t > 15) {
            if (e.Facing != 270) e.Facing = Wrap(e.Facing + (param == 5 ? -5 : 5));
            SetPolarVelocity(e, e.Facing, e.Speed);
        }
        return;
    } else {
        return;
    }
    // Params 0..3 fire once and always face the ship.
    if (t == w[3]) {
        if (param <= 1)
            FireAimedSpread(0, e, -10, 10, 6, 12);
        else
            FireAimedSpread(0, e, -15, 15, 3, 8);
    }
    e.Facing = RFloat(Aim(e.X, e.Y));
}

void Dasher(Enemy& e, int32_t param, int32_t t) { // type 2
    auto& w = e.Work;
    // Draws a new climbing speed on every frame, which gives the jitter.
    if (param == 0) { // climbing jitter
        e.Facing = 270;
        e.VX = 0;
        e.VY = Rndf(-16, -6);
    } else if (param == 1) { // stop, turn to the ship, dash
        if (t == 0) {
            e.Facing = 90;
            e.Speed = 6;
            // The dash speed is 6 times a random 4..6, so 24, 30 or 36.
            w[0] = RFloat(e.Speed * static_cast<float>(Rnd(4, 6)));
            w[1] = 0;
            e.VX = 0;
            e.VY = 6;
        }
        // Stops and records the ship's direction once, at age 10. It then turns toward that
        // direction 5 degrees a frame until within 10 degrees, and from then on dashes along its
        // facing every frame.
        if (t == 10) {
            w[2] = RFloat(Aim(e.X, e.Y));
            e.VX = 0;
            e.VY = 0;
        }
        if (t > 10) {
            if (w[1] != 0) {
                SetPolarVelocity(e, e.Facing, static_cast<float>(w[0]));
            } else {
                e.Facing = Wrap(e.Facing + 5 * Turn(e.Facing, w[2]));
                if (std::abs(e.Facing - w[2]) < 10) w[1] = 1;
            }
        }
    } else if (param >= 2 && param <= 4) { // endless arc
        if (t == 0) {
            e.Facing = param == 2 ? 90 : param == 3 ? 0 : 180;
            w[0] = RFloat(Aim(e.X, e.Y));
            // The turn step is 2..5 degrees, signed toward the ship's direction at spawn and never
            // changed afterwards, so the enemy flies a fixed circle.
            w[1] = Rnd(2, 5) * Turn(e.Facing, w[0]);
            e.Speed = Rndf(12, 18);
        }
        e.Facing = Wrap(e.Facing + w[1]);
        SetPolarVelocity(e, e.Facing, e.Speed);
    } else if (param == 5 || param == 6) { // curve down with a string of shots
        if (t == 0) {
            // Starts at 30 or 150 degrees and turns 4 degrees a frame toward 90, stopping once
            // within 6 degrees. From 30 that is at 86. One aimed column fires at age 10.
            e.Facing = param == 5 ? 30 : 150;
            w[1] = param == 5 ? 4 : -4;
            w[0] = 90;
            e.Speed = 16;
            w[2] = 10;
            SetPolarVelocity(e, e.Facing, 16);
        }
        if (std::abs(e.Facing - w[0]) > 6) {
            e.Facing = Wrap(e.Facing + w[1]);
            SetPolarVelocity(e, e.Facing, e.Speed);
        }
        if (t == w[2]) FireColumn(0, e.X, e.Y, RFloat(Aim(e.X, e.Y)), 16, 8, 1, 0);
    }
}

void Weaver(Enemy& e, int32_t param, int32_t t) { // type 3
    auto& w = e.Work;
    const float H = PlayfieldHeight;
    // Params 0..2 dive at 4, 10 or 16 and fire one downward shot at a random age: later for the
    // slower divers.
    if (param >= 0 && param <= 2) { // straight dive with one shot
        if (t == 0) {
            static constexpr float kVy[] = {4, 10, 16};
            e.VY = kVy[param];
            w[0] = param == 0 ? Rnd(15, 30) : param == 1 ? Rnd(5, 15) : Rnd(5, 10);
            e.VX = 0;
            e.Facing = 90;
        }
        if (t == w[0]) {
            const int32_t angle = Rnd(75, 105);
            FireShot(0, e.X, e.Y, angle, Rndf(4, 8), 0);
        }
    } else if (param == 4 || param == 5) { // weaving
        if (t == 0) {
            // A random draw picks the starting side. VX then changes by 1 on even frames and turns
            // around past 7, so it swings between -8 and 8; w0 set means VX is rising.
            if (Rnd(1, 10) > 5) {
                w[0] = 1;
                e.VX = -7;
            } else {
                w[0] = 0;
                e.VX = 7;
            }
            e.VY = param == 4 ? 4.0f : 7.0f;
        }
        if (FrameCounter % 2 == 0) {
            if (w[0] != 0) {
                e.VX += 1;
                if (e.VX > 7) w[0] = 0;
            } else {
                e.VX -= 1;
                if (e.VX < -7) w[0] = 1;
            }
        }
        // Because && stops early, the random draw is taken only in the upper half on every
        // fifteenth frame.
        if (e.Y < H / 2 && FrameCounter % 15 == 0 && Rnd(1, 10) <= 3)
            FireAimedSpread(0, e, -10, 10, 3, 8);
    } else if (param >= 6 && param <= 9) { // side entry that becomes weaving
        // Enters sideways at 20 while rising. VX is cut by 1 a frame, so it reaches 0 after 20
        // frames, and VY climbs by 1 a frame up to 3.
        if (t == 0) {
            if (param % 2 != 0) {
                e.VX = -20;
                w[0] = 1;
            } else {
                e.VX = 20;
                w[0] = -1;
            }
            e.VY = -9;
        }
        if (e.VX == 0) {
            // Weaving from its second frame on, so its set-up is skipped: w0 and vy carry over.
            e.Param = param > 7 ? 5 : 4;
            e.SpawnFrame = FrameCounter - 1;
        } else {
            e.VX += static_cast<float>(w[0]);
            if (e.VY < 3) e.VY += 1;
        }
    }
}

void Wanderer(Enemy& e, int32_t param, int32_t t) { // type 4
    auto& w = e.Work;
    // Moves in legs. w0 is the leg's start age, w1 its length, w2 whether it has fired in this
    // leg, and w3 the last age at which the velocity is updated.
    if (param == 0) { // random wanderer
        if (t == 0) {
            e.Facing = RFloat(Aim(e.X, e.Y));
            e.Speed = Rndf(6, 12);
            w[0] = 0;
            w[1] = Rnd(30, 40);
            w[2] = 0;
            w[3] = 100;
            SetPolarVelocity(e, e.Facing, e.Speed);
        }
        if (t <= w[3]) {
            // At the end of a leg it fires once, if it has not yet, and picks a new random heading
            // and speed. Fifteen frames later a new leg of 10..25 frames begins.
            if (t - w[0] == w[1]) {
                if (w[2] == 0) {
                    FireShot(0, e.X, e.Y, RFloat(Aim(e.X, e.Y)), Rndf(4, 8), 0);
                    w[2] = 1;
                }
                e.Facing = Rnd(0, 359);
                e.Speed = Rndf(3, 12);
            }
            if (t - w[0] == w[1] + 15) {
                w[0] = t;
                w[1] = Rnd(10, 25);
                w[2] = 0;
            }
            SetPolarVelocity(e, e.Facing, e.Speed);
        }
    } else if (param >= 1 && param <= 3) { // stop and beam
        // Slows from 12 to a stop in 12 frames and records the stop age in w1. kBeam holds the
        // beam angle for params 1..3.
        if (t == 0) {
            e.VX = 0;
            e.VY = 12;
            w[0] = 0;
            w[1] = 0;
            static constexpr int32_t kBeam[] = {0, 30, 150, 90};
            w[2] = kBeam[param];
        }
        if (w[0] == 0) {
            if (e.VY > 0) {
                e.VY -= 1;
            } else {
                e.VY = 0;
                w[0] = 1;
                w[1] = t;
            }
        } else if (t - w[1] > 10) {
            if (t - w[1] >= 350) {
                e.VY += 1;
            } else {
                const Offset o = PolarOffset(w[2], 18);
                FireShot(3, e.X + o.dx, e.Y + o.dy, w[2], 15, 0);
            }
        }
    }
}

void Satellite(Enemy& e, int32_t param, int32_t t) { // type 5
    auto& w = e.Work;
    if (param != 0 && param != 1) return;
    // The leader is whatever record sits at w15 now; an index outside the pool has none.
    if (w[15] < 0 || w[15] >= Enemies.kCapacity) return;
    const Enemy& leader = Enemies[w[15]];
    // The orbit angle and radius start from this enemy's position relative to its leader. w0 is
    // the spin of 4 degrees a frame, and w1 and w2 are the firing angle and its 30-degree step.
    if (t == 0) {
        w[0] = param == 0 ? 4 : -4;
        e.Facing = RFloat(AngleTo(leader.X, leader.Y, e.X, e.Y));
        e.Speed = Distance(leader.X, leader.Y, e.X, e.Y);
        w[1] = 0;
        w[2] = param == 0 ? 30 : -30;
    }
    if (e.Y > PlayfieldHeight) e.RemoveOffscreen = kTrue;
    // Each frame the position is reset to the leader's, and the orbit offset of length Speed is
    // held in the velocity instead.
    const Offset o = PolarOffset(e.Facing, e.Speed);
    e.X = leader.X;
    e.Y = leader.Y;
    e.VX = o.dx;
    e.VY = o.dy;
    // The radius grows 4 a frame up to 112, so a start 16 pixels out reaches it after 24 frames.
    if (e.Speed < 112) e.Speed += 4;
    e.Facing = Wrap(e.Facing + w[0]);
    // On every fifth age it fires from the orbit point at an angle that steps 30 degrees,
    // independent of the orbit. That makes 12 directions per cycle.
    if (t % 5 == 0) {
        FireShot(0, e.X + e.VX, e.Y + e.VY, w[1], 4, 0);
        w[1] = Wrap(w[1] + w[2]);
    }
}

void Spinner(Enemy& e, int32_t param, int32_t t) { // type 6
    auto& w = e.Work;
    if (param != 0 && param != 1) return;
    if (t == 0) {
        e.VX = 0;
        e.VY = 2;
        w[0] = 90;
    }
    // On even frames it fires and turns the firing angle 20 degrees, giving 18 shots per turn.
    if (FrameCounter % 2 == 0) {
        FireShot(0, e.X, e.Y, w[0], 6, 0);
        w[0] = Wrap(w[0] + (param == 0 ? -20 : 20));
    }
}

void Drifter(Enemy& e, int32_t param, int32_t t) { // type 7
    // Only sets a slow fall; it has no other behaviour.
    if (param == 0 && t == 0) {
        e.VX = 0;
        e.VY = 2;
    }
}

void Tracker(Enemy& e, int32_t param, int32_t t) { // type 8
    auto& w = e.Work;
    if (param == 0 || param == 1) { // twin strings and veer
        if (t == 0) {
            e.VX = 0;
            e.VY = 10;
            w[0] = 0;
        }
        // At age 10 it fires two columns, 10 degrees either side of the ship's direction, and then
        // drifts sideways faster each frame.
        if (t == 10) {
            const int32_t g = RFloat(Aim(e.X, e.Y));
            FireColumn(0, e.X, e.Y, g + 10, 16, 6, 1, 0);
            FireColumn(0, e.X, e.Y, g - 10, 16, 6, 1, 0);
        }
        if (t > 10) e.VX += param == 0 ? -1.0f : 1.0f;
    } else if (param == 2) { // tracker with a downward stream
        if (t == 0) {
            w[0] = 0;
            w[1] = 0;
            e.VX = 0;
            e.VY = 6;
        }
        const float shipX = PlayerShip.X;
        // Descends at 6 until below Y 80, then holds there.
        if (w[0] == 0) {
            if (e.Y > 80) {
                e.VY = 0;
                w[0] = 1;
            }
        } else if (t >= 300) {
            e.VX = 0;
            e.VY += 0.5f;
        } else if (w[1] != 0) {
            if (std::fabs(e.X - shipX) < 16) {
                e.VX = 0;
                FireShot(6, e.X, e.Y + static_cast<float>(e.Height) / 2, 90, 15, 0);
            } else {
                w[1] = 0;
            }
        } else if (std::fabs(e.X - shipX) > 8) {
            if (e.X > shipX) e.VX = -4;
            if (shipX > e.X) e.VX = 4;
        } else {
            w[1] = 1;
        }
    }
}

void CurvingGunner(Enemy& e, int32_t param, int32_t t) { // type 9
    auto& w = e.Work;
    if (param != 0 && param != 1) return;
    if (t == 0) {
        w[0] = 1;
        w[1] = 3;
        e.Facing = param == 0 ? 100 : 80;
        e.Speed = 12;
        SetPolarVelocity(e, e.Facing, 12);
    }
    // From age 2 it fires up to three aimed columns, on frames divisible by 5, while its heading
    // curves 1 degree a frame.
    if (t > 1) {
        if (FrameCounter % 5 == 0 && w[1] > 0) {
            FireColumn(0, e.X, e.Y, RFloat(Aim(e.X, e.Y)), 16, 6, 0.5f, 0);
            w[1] -= 1;
        }
        e.Facing += param == 0 ? 1 : -1; // left unwrapped
        SetPolarVelocity(e, e.Facing, e.Speed);
    }
}

void UTurner(Enemy& e, int32_t param, int32_t t) { // type 10
    auto& w = e.Work;
    if (param != 0 && param != 1) return;
    if (t == 0) {
        w[0] = 31;
        w[1] = param == 1 ? 2 : -2;
        w[2] = param == 1 ? 315 : 225;
        e.Facing = 90;
        e.Speed = 8;
        e.VX = 0;
        e.VY = 8;
    }
    // Falls at 8 until age 31, then turns 2 degrees a frame until within 10 degrees of its target
    // heading. Param 1 turns from 90 up through 270 and stops at 306.
    if (t > 31) {
        if (std::abs(e.Facing - w[2]) > 10) e.Facing = Wrap(e.Facing + w[1]);
        SetPolarVelocity(e, e.Facing, e.Speed);
    }
}

void Opener(Enemy& e, int32_t param, int32_t t) { // type 11
    if (param < 0 || param > 2) return;
    // The drop speed is cut by 1 from the first frame on, so VY reaches 0, and the one shot fires,
    // at age 19, 24 or 29. After that it rises.
    if (t == 0) e.VY = 20.0f + 5.0f * static_cast<float>(param);
    e.VY -= 1;
    if (e.VY == 0) {
        const float aim = Aim(e.X, e.Y);
        FireShot(1, e.X, e.Y, RFloat(aim + static_cast<float>(Rnd(-15, 15))), 6, 0);
    }
    // The opening animation advances every second frame once VY is under 8, up to frame 9.
    if (e.Frame < 9 && FrameCounter % 2 == 0 && e.VY < 8) e.Frame += 1;
}

void SideRunner(Enemy& e, int32_t param, int32_t t) { // type 13
    auto& w = e.Work;
    if (param != 0 && param != 1) return;
    if (t == 0) {
        // The entry speed is 15..25, decreasing by 0.5 a frame; a whole-number start reaches
        // exactly 0. The following frame fires two shots from 24 pixels either side, then it
        // speeds back out by 0.2 a frame.
        e.VX = static_cast<float>(Rnd(15, 25));
        if (param == 1) e.VX = -e.VX;
        e.VY = 0;
        w[1] = 0;
    }
    e.Facing = RFloat(Aim(e.X, e.Y));
    if (w[1] == 1) {
        const Offset a = PolarOffset(e.Facing + 90, 24);
        const Offset b = PolarOffset(e.Facing - 90, 24);
        FireShot(0, e.X + a.dx, e.Y + a.dy, e.Facing, 6, 0);
        FireShot(0, e.X + b.dx, e.Y + b.dy, e.Facing, 6, 0);
        w[1] = 2;
    } else if (w[1] == 2) {
        AddInDouble(e.VX, param == 0 ? 0.2 : -0.2);
        e.VY = 0;
    } else if (e.VX == 0) {
        w[1] = 1;
    } else {
        e.VX += param == 0 ? -0.5f : 0.5f;
    }
}

void SideBraker(Enemy& e, int32_t param, int32_t t) { // type 14
    auto& w = e.Work;
    if (param < 0 || param > 5) return;
    const bool fromLeft = param <= 2;
    if (t == 0) {
        static constexpr float kVx[] = {17.5f, 22, 26};
        // Params 0..2 enter from the left and 3..5 mirror them from the right. VX drops by 1 a
        // frame, so a 17.5 start overshoots to -0.5 for one frame before it is set to 0.
        e.VX = fromLeft ? kVx[param] : -kVx[param - 3];
        e.VY = 0;
        w[0] = w[1] = w[2] = 0;
    }
    if (w[0] == 0) {
        if (fromLeft && e.VX > 0) {
            e.VX -= 1;
        } else if (!fromLeft && e.VX < 0) {
            e.VX += 1;
        } else {
            e.VX = 0;
            w[0] = 1;
            w[1] = t;
        }
    } else {
        // Frames since the stop: a slow aimed kind-9 shot at 10, a downward push of 10 at 25, and
        // then VY drops 0.5 a frame, so it rises away 20 frames later.
        const int32_t s = t - w[1];
        if (s == 10) {
            const float muzzleY = e.Y + (fromLeft ? 6.0f : 8.0f);
            FireShot(9, e.X, muzzleY, RFloat(Aim(e.X, e.Y)), 2, 0);
        }
        if (s == 25) e.VY = 10;
        if (s > 25) e.VY -= 0.5f;
    }
}

void Tumbler(Enemy& e, int32_t param, int32_t t) { // type 15
    if (param != 0 && param != 1) return;
    if (t == 0) {
        e.VX = 0;
        e.VY = 10;
        e.Work[0] = param == 0 ? -1 : 1;
    }
    // Steps the animation frame each frame, forward or backward by param, and wraps it through
    // 0..MaxFrame.
    e.Frame += e.Work[0];
    if (e.Frame > e.MaxFrame) e.Frame = 0;
    if (e.Frame < 0) e.Frame = e.MaxFrame;
}

void FormationLeader(int32_t index, Enemy& e, int32_t param, int32_t t) { // type 16
    if ((param != 0 && param != 1) || t != 0) return;
    e.VX = 0;
    e.VY = 3;
    const float x = e.X;
    const float y = e.Y;
    // Spawns four type-5 satellites 16 pixels out around itself, each given this enemy's index and
    // the work index 15, where Satellite looks up its leader.
    SpawnEnemy(5, param, x + 16, y, 10, 400, 0, 0, index, 15);
    SpawnEnemy(5, param, x - 16, y, 10, 400, 0, 0, index, 15);
    SpawnEnemy(5, param, x, y - 16, 10, 400, 0, 0, index, 15);
    SpawnEnemy(5, param, x, y + 16, 10, 400, 0, 0, index, 15);
}

void RisingHunter(Enemy& e, int32_t param, int32_t t) { // type 17
    auto& w = e.Work;
    if (param != 0) return;
    if (t == 0) {
        w[0] = 0;
        w[15] = 1;
        e.Facing = 270;
        e.Speed = 15;
        SetPolarVelocity(e, 270, 15);
        w[2] = w[3] = w[4] = 0;
    }
    // Climbs at 15 until above the middle of the playfield, then starts hunting.
    if (w[0] == 0) {
        if (e.Y < PlayfieldHeight / 2) w[0] = 1;
        return;
    }
    const int32_t f = RFloat(Aim(e.X, e.Y));
    // Once its facing comes within 6 degrees of the ship's direction, w3 locks its heading for
    // good and it speeds back up to 12. Until then it turns 3 degrees a frame while slowing to 6.
    if (std::abs(f - e.Facing) < 6) {
        w[3] = 1;
        if (e.Speed < 12) e.Speed += 0.5f;
    } else if (w[3] == 0) {
        e.Facing = Wrap(e.Facing + 3 * Turn(e.Facing, f));
        if (e.Speed > 6) e.Speed -= 0.5f;
    } else if (e.Speed < 12) {
        e.Speed += 0.5f;
    }
    SetPolarVelocity(e, e.Facing, e.Speed);
    // w4 makes the fan fire only once.
    if (std::abs(f - e.Facing) <= 5 && w[4] == 0) {
        FireFan(1, e.X, e.Y, e.Facing, 8, 3, 25, 0, 2, 2);
        w[4] = 1;
    }
}

void Seeker(Enemy& e, int32_t param, int32_t t) { // type 99
    auto& w = e.Work;
    if (param != 0 && param != 1) return;
    if (t == 0) {
        w[0] = 0;
        w[3] = 0;
        w[4] = 120;
        e.Speed = 4;
        e.VX = param == 1 ? 18.0f : -18.0f;
        w[1] = param == 1 ? -1 : 1;
        w[2] = param == 1 ? 45 : -45;
        e.VY = 0;
        e.Facing = 90;
    }
    if (w[0] == 0) { // braking, spinning 45 degrees a frame
        if (e.VX == 0)
            w[0] = 1;
        else
            e.VX += static_cast<float>(w[1]);
        e.Facing = Wrap(e.Facing + w[2]);
        return;
    }
    // Snaps 30 degrees a frame until within 30 degrees of the ship's direction. Then w3 latches,
    // and it tracks 1 degree a frame, gaining speed every second frame, until age 120; after that
    // its velocity is left as it is.
    const int32_t g = RFloat(Aim(e.X, e.Y));
    if (std::abs(g - e.Facing) <= 30 || w[3] != 0) {
        w[3] = 1;
        if (t <= w[4]) {
            if (FrameCounter % 2 == 0) e.Speed += 1;
            e.Facing = Wrap(e.Facing + Turn(e.Facing, g));
            SetPolarVelocity(e, e.Facing, e.Speed);
        }
    } else {
        e.Facing = Wrap(e.Facing + 30 * Turn(e.Facing, g)); // a fast snap
    }
}

} // namespace

void UpdateSmallFlier(int32_t index, int32_t param) {
    Enemy& e = Enemies[index];
    // The age since spawn that every behaviour keys its set-up and timing off. Types with no case,
    // such as 12, do nothing here.
    const int32_t t = FrameCounter - e.SpawnFrame;
    switch (e.Type) {
    case 0:
        Diver(e, param, t);
        break;
    case 1:
        Circler(e, param, t);
        break;
    case 2:
        Dasher(e, param, t);
        break;
    case 3:
        Weaver(e, param, t);
        break;
    case 4:
        Wanderer(e, param, t);
        break;
    case 5:
        Satellite(e, param, t);
        break;
    case 6:
        Spinner(e, param, t);
        break;
    case 7:
        Drifter(e, param, t);
        break;
    case 8:
        Tracker(e, param, t);
        break;
    case 9:
        CurvingGunner(e, param, t);
        break;
    case 10:
        UTurner(e, param, t);
        break;
    case 11:
        Opener(e, param, t);
        break;
    case 13:
        SideRunner(e, param, t);
        break;
    case 14:
        SideBraker(e, param, t);
        break;
    case 15:
        Tumbler(e, param, t);
        break;
    case 16:
        FormationLeader(index, e, param, t);
        break;
    case 17:
        RisingHunter(e, param, t);
        break;
    case 99:
        Seeker(e, param, t);
        break;
    default:
        break;
    }
}
