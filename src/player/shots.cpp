/*
 * Fires and moves the player's shots from a pool of 24. FirePlayerShots puts a volley of four into
 * free slots when a fire input is held, the interval has passed and four slots are free under
 * ShotCapacity. MovePlayerShots advances each live shot and frees it once it is outside the
 * playfield. Both keep PlayerShip.LiveShots in step with the slots in use.
 */
#include "player/shots.h"

#include "base/shell_flags.h"
#include "persist/config.h"
#include "player/ship.h"
#include "records/input_state.h"
#include "records/math.h"
#include "records/play_state.h"

Pool<PlayerShot, 24> PlayerShots;

int32_t FireInterval = 2;
int32_t LastVolleyFrame = 0;

namespace {

// Per volley shot i: its x offset from the ship, and for wide fire its angle and sprite frame.
// Straight fire uses angle 270 and frame 2 for all four.
constexpr float kOffsets[4] = {-16, -8, 8, 16};
constexpr int32_t kWideAngles[4] = {240, 255, 285, 300};
constexpr int32_t kWideFrames[4] = {0, 1, 3, 4};

} // namespace

void FirePlayerShots() {
    const PlayerShipRecord& s = PlayerShip;
    if (s.State != kShipNormal && s.State != kShipInvulnerable) return;
    // The comparison is strict: with FireInterval 2 and a volley on frame 100, the next one can
    // come on frame 103.
    if (FrameCounter - LastVolleyFrame <= FireInterval) return;
    if (!InputState.ShotWide && !InputState.ShotStraight) return;
    // A volley is all four shots or none.
    if (s.ShotCapacity - s.LiveShots < 4) return;

    // Wide fire wins when both inputs are held.
    const bool wide = InputState.ShotWide != 0;
    int32_t damage = ByDifficulty(2, 1, 1);
    if (Power10X) damage *= 10;
    for (int i = 0; i < 4; ++i) {
        // Each shot takes the lowest free slot below both ShotCapacity and the pool size; the
        // check above guarantees four such slots.
        for (int32_t slot = 0; slot < s.ShotCapacity && slot < PlayerShots.kCapacity; ++slot) {
            PlayerShot& shot = PlayerShots[static_cast<size_t>(slot)];
            if (shot.InUse) continue;
            const int32_t angle = wide ? kWideAngles[i] : 270;
            const Offset v = PolarOffset(angle, 20);
            shot.X = s.X + kOffsets[i];
            shot.Y = s.Y - static_cast<float>(s.Height / 2);
            shot.VX = v.dx;
            shot.VY = v.dy;
            shot.Frame = wide ? kWideFrames[i] : 2;
            shot.Damage = damage;
            shot.Width = 32;
            shot.Height = 32;
            shot.HitWidth = 28;
            shot.HitHeight = 28;
            shot.InUse = -1;
            PlayerShip.LiveShots += 1;
            break;
        }
    }
    LastVolleyFrame = FrameCounter;
}

void MovePlayerShots() {
    if (PlayerShip.LiveShots <= 0) return;
    for (int32_t i = 0; i < PlayerShip.ShotCapacity && i < PlayerShots.kCapacity; ++i) {
        PlayerShot& shot = PlayerShots[static_cast<size_t>(i)];
        if (!shot.InUse) continue;
        // Tested before the move, so a shot lives one frame past the bound.
        const auto halfW = static_cast<float>(shot.Width / 2);
        const auto halfH = static_cast<float>(shot.Height / 2);
        if (shot.X < -halfW || shot.X > PlayfieldWidth + halfW || shot.Y < -halfH ||
            shot.Y > PlayfieldHeight + halfH) {
            // Frees the slot here so FirePlayerShots can reuse it in a later volley.
            shot.InUse = 0;
            PlayerShip.LiveShots -= 1;
        } else {
            shot.X += shot.VX;
            shot.Y += shot.VY;
        }
    }
}
