/*
 * Keeps the 64-entry enemy pool, the table of enemy types and spawning. EnemyTypeRowOf maps a type
 * number to sprite size, hit box, start frame, frame limit, spawn-time parts and boss time.
 * SpawnEnemy reads that row and creates the row's parts, owned by the new pool index. It then
 * fills the enemy record, raises hit points on the hardest difficulty and, for boss types, starts
 * the shared boss timer. The constexpr builders only shape table rows.
 */
#include "enemies/enemy.h"

#include "enemies/enemy_types.h"
#include "enemies/parts.h"
#include "persist/config.h"
#include "play/boss_timer.h"
#include "play/math.h"
#include "play/play_state.h"

Pool<Enemy, 64> Enemies;

namespace {

// Flags in the enemy and boss-timer records store true as -1, not 1.
constexpr int16_t kTrue = -1;

// Shorthands for the part lists of the type table.
constexpr EnemyPartEntry Armed(int32_t kind, int32_t variant, int32_t dx, int32_t dy,
                               int32_t hitPoints, int32_t score, bool held = false) {
    // An armed part has no zone size; held marks it to wait until its owner activates it.
    return {false, kind, variant, dx, dy, hitPoints, score, 0, 0, held};
}
constexpr EnemyPartEntry Zone(int32_t width, int32_t height, int32_t dx, int32_t dy) {
    // A hit zone carries no kind, variant, hit points or score, only a size and an offset.
    return {true, 0, 0, dx, dy, 0, 0, width, height, false};
}

constexpr EnemyTypeRow Row(int32_t w, int32_t h, int32_t hw, int32_t hh, int32_t start = 0,
                           int32_t limit = 0) {
    // Every row starts with no parts, zero part counts and no boss time; start and limit default
    // to 0.
    return {w, h, hw, hh, start, limit, {}, 0, 0, 0};
}

template <class... P>
constexpr EnemyTypeRow WithParts(EnemyTypeRow row, int32_t partCount, P... parts) {
    // Fills Parts from the front, so unused entries keep the EnemyPartEntry defaults.
    row.Parts = {parts...};
    // PartCountAtSpawn counts zones too, while PartCount is the armed count the caller passes:
    // type 104 lists four entries (three armed, one zone) and passes 3.
    row.PartCountAtSpawn = sizeof...(P);
    row.PartCount = partCount;
    return row;
}

constexpr EnemyTypeRow WithTime(EnemyTypeRow row, int32_t seconds) {
    row.BossSeconds = seconds;
    return row;
}

} // namespace

EnemyTypeRow EnemyTypeRowOf(int32_t type) {
    // Several cases share a row, and some return an all-zero row exactly like the default.
    switch (type) {
    case 0:
        return Row(48, 48, 34, 46, 3, 6);
    case 1:
        return Row(48, 48, 40, 40, 90, 0);
    case 2:
        return Row(48, 48, 40, 48, 90, 0);
    case 3:
        return Row(48, 48, 36, 44, 0, 17);
    case 4:
        return Row(48, 48, 42, 42, 0, 17);
    case 5:
        return Row(48, 48, 38, 42, 0, 8);
    case 6:
        return Row(48, 48, 38, 38, 0, 17);
    case 7:
        return Row(48, 48, 38, 38, 0, 17);
    case 8:
        return Row(48, 48, 40, 40, 0, 17);
    case 9:
        return Row(48, 48, 40, 40);
    case 10:
        return Row(48, 48, 38, 38);
    case 11:
        return Row(48, 48, 42, 42, 0, 17);
    case 12:
        return Row(48, 48, 40, 40, 3, 6);
    case 13:
        return Row(48, 48, 40, 40);
    case 14:
        return Row(64, 64, 56, 64, 3, 6);
    case 15:
        return Row(64, 64, 48, 64, 0, 17);
    case 16:
        return Row(64, 64, 48, 64, 3, 6);
    case 17:
        return Row(64, 64, 48, 48, 3, 6);
    case 18:
        return Row(0, 0, 0, 0);
    case 19:
        return Row(64, 64, 48, 48);
    case 50:
    case 51:
        return Row(80, 80, 72, 72, 90, 0);
    case 52:
        return WithParts(Row(80, 80, 72, 72), 1, Armed(51, 0, 0, 0, 16, 400));
    case 53:
        return WithParts(Row(80, 80, 72, 72), 1, Armed(53, 0, 0, 0, 55, 400));
    case 54:
        return WithParts(Row(80, 80, 72, 72), 1, Armed(52, 0, 0, 0, 16, 400));
    case 55:
    case 56:
        return Row(80, 80, 72, 72);
    case 57:
        return Row(80, 80, 72, 72, 90, 0);
    case 99:
        return Row(32, 32, 24, 24, 90, 0);
    case 100:
        // Type 100's two 16 x 88 zones sit 34 pixels either side of the spawn point.
        return WithParts(Row(96, 128, 40, 96, 1, 2), 0, Zone(16, 88, -34, 0), Zone(16, 88, 34, 0));
    case 101:
        return WithParts(Row(96, 128, 56, 92, 1, 2), 0, Zone(16, 56, -42, 0), Zone(16, 56, 41, 0));
    case 102:
        return WithParts(Row(96, 128, 56, 96, 1, 2), 0, Zone(88, 32, 0, -32));
    case 103:
        return WithParts(Row(96, 128, 40, 40), 2, Armed(1, 0, -14, 32, 15, 400, true),
                         Armed(1, 1, 13, 32, 15, 400, true));
    case 104:
        return WithParts(Row(96, 128, 0, 0), 3, Armed(3, 0, 0, 32, 60, 800),
                         Armed(1, 1, -19, -22, 30, 400, true), Armed(1, 0, 19, -22, 30, 400, true),
                         Zone(40, 56, 0, -29));
    case 105:
        return Row(0, 0, 0, 0);
    case 110:
        return Row(96, 96, 64, 48, 3, 6);
    case 111:
        return Row(96, 96, 40, 40, 3, 6);
    case 112:
        return Row(96, 96, 42, 42, 3, 6);
    case 113:
        return WithParts(Row(96, 128, 64, 96), 2, Armed(7, 0, -22, 6, 60, 400),
                         Armed(8, 0, 22, 6, 60, 400));
    case 114:
        return Row(256, 180, 160, 80);
    case 115:
        return WithParts(Row(160, 192, 64, 176), 0, Zone(144, 48, 0, 0));
    case 116:
        return WithParts(Row(192, 192, 96, 192), 0, Zone(176, 64, 0, 0));
    case 117:
        return WithParts(Row(128, 232, 48, 144), 0, Zone(112, 48, 0, -64));
    case 149:
        return WithParts(Row(320, 160, 112, 96), 0, Zone(80, 80, -101, 0), Zone(80, 80, 101, 0));
    case 150:
        return Row(160, 160, 80, 80);
    case 151:
        return Row(80, 160, 80, 160);
    case 152:
        return Row(100, 160, 32, 160); // its turret and zones come later, from itself
    case 153:
        return Row(80, 80, 64, 64);
    case 200:
        return WithTime(WithParts(Row(144, 192, 44, 160), 2, Zone(128, 32, 0, -36),
                                  Armed(0, 2, -35, 8, 60, 400), Armed(0, 3, 32, 7, 60, 400)),
                        81);
    case 201:
        return WithTime(WithParts(Row(144, 192, 64, 160), 2, Armed(1, 0, 34, 29, 150, 600, true),
                                  Armed(1, 1, -34, 29, 150, 600, true)),
                        141);
    case 202:
        return WithTime(WithParts(Row(216, 256, 32, 44), 4, Armed(0, 4, -73, -62, 100, 800, true),
                                  Armed(0, 5, 72, -62, 100, 800, true),
                                  Armed(1, 1, -47, -12, 100, 800, true),
                                  Armed(1, 0, 46, -11, 100, 800, true)),
                        201);
    case 203:
        return WithTime(Row(384, 352, 64, 160), 301);
    case 204:
    case 206:
        return Row(0, 0, 0, 0);
    case 205:
        return Row(80, 80, 36, 36, 3, 6);
    case 300:
        return Row(32, 32, 28, 28, 0, 7);
    case 301:
        return Row(64, 64, 56, 56, 0, 7);
    case 400:
        return WithParts(Row(192, 400, 50, 150), 0, Zone(64, 64, 0, 126), Zone(50, 192, 0, 0),
                         Zone(96, 88, 0, -133));
    case 401:
        return WithParts(Row(160, 240, 32, 64), 0, Zone(44, 64, 0, 61), Zone(32, 64, 0, 0),
                         Zone(96, 72, 0, -76));
    default:
        // Types 900..999 get a 640 x 480 sprite but a 0 x 0 hit box.
        if (type >= 900 && type <= 999) return Row(640, 480, 0, 0);
        return Row(0, 0, 0, 0);
    }
}

// Three separate ranges, so for example 99, 149, 200 and 249 are not wall-bound.
bool IsWallBoundType(int32_t type) {
    return (type >= 50 && type <= 98) || (type >= 150 && type <= 199) ||
           (type >= 250 && type <= 299);
}

void SpawnEnemy(int32_t type, int32_t param, float x, float y, int32_t hitPoints,
                int32_t scoreValue, int16_t shielded, int16_t removeOffscreen, int32_t workValue,
                int32_t workIndex) {
    // The live counter is checked first, so a full pool returns without scanning.
    if (Enemies.live >= Enemies.kCapacity) return;
    // The predicate is true for records whose State is not kEnemyFree. A negative result means no
    // slot was found, and then nothing is created, not even a part.
    const int32_t i = Enemies.FirstFree([](const Enemy& e) { return e.State != kEnemyFree; });
    if (i < 0) return;

    const EnemyTypeRow row = EnemyTypeRowOf(type);
    // Parts first: they only need the slot index, and a full part pool leaves -1 in the slot.
    std::array<int32_t, 16> slots;
    slots.fill(-1);
    for (int32_t p = 0; p < row.PartCountAtSpawn; ++p) {
        const EnemyPartEntry& s = row.Parts[p];
        const float px = x + static_cast<float>(s.Dx);
        const float py = y + static_cast<float>(s.Dy);
        // Passing i ties each part to this enemy. A first argument of 1 makes a zone of Width x
        // Height; 0 makes an armed part with kind, variant, hit points, score and a held flag of 1
        // or 0.
        slots[p] = s.Zone ? CreateEnemyPart(1, 0, 0, px, py, i, 0, 0, static_cast<float>(s.Width),
                                            static_cast<float>(s.Height), 0, 0, -1)
                          : CreateEnemyPart(0, s.Kind, s.Variant, px, py, i, s.HitPoints, s.Score,
                                            0, 0, s.Held ? 1 : 0, 0, -1);
    }

    // The record is written only after the parts exist, and every field is reset because the slot
    // may still hold an earlier enemy's values.
    Enemy& e = Enemies[i];
    e.InUse = kTrue;
    e.Type = type;
    e.Param = param;
    e.State = shielded != 0 ? kEnemyShielded : kEnemyVulnerable;
    // Types 900 and above always start shielded, whatever `shielded` says.
    if (type >= 900) e.State = kEnemyShielded;
    e.WallBound = IsWallBoundType(type) ? kTrue : 0;
    e.HitPoints = hitPoints;
    // Only on difficulty 2 and for types below 300: for example, 15 hit points become 18.75, which
    // rounds to 19.
    if (Difficulty == 2 && type < 300) e.HitPoints = RoundEven(hitPoints * 1.25);
    e.ScoreValue = scoreValue;
    e.X = x;
    e.Y = y;
    e.Width = row.Width;
    e.Height = row.Height;
    e.HitWidth = row.HitWidth;
    e.HitHeight = row.HitHeight;
    // The row's Start seeds both Facing and Frame; its Limit becomes MaxFrame.
    e.Facing = row.Start;
    e.Frame = row.Start;
    e.MaxFrame = row.Limit;
    e.Speed = 0;
    e.VX = 0;
    e.VY = 0;
    // An enemy's age is FrameCounter minus this value, and behaviours run their setup when that
    // age is 0.
    e.SpawnFrame = FrameCounter;
    e.DeathFrame = 0;
    e.RemoveOffscreen = removeOffscreen;
    e.PartCount = row.PartCount;
    e.Work.fill(0);
    // Slots beyond PartCountAtSpawn, and slots whose part could not be created, hold -1.
    e.PartSlots = slots;
    // A workIndex outside 0..15 is ignored, leaving every Work entry at 0.
    if (workIndex >= 0 && workIndex < 16) e.Work[workIndex] = workValue;

    // Types 200..299 other than 205 are bosses. FullStrength takes the hit points after any
    // difficulty boost, and a new boss overwrites any timer already running.
    if (type >= 200 && type <= 299 && type != 205) {
        BossTimer.Shown = kTrue;
        BossTimer.FullStrength = e.HitPoints;
        BossTimer.BossIndex = i;
        BossTimer.SecondsLeft = row.BossSeconds;
        BossTimer.StartFrame = FrameCounter;
    }
    // The count rises only after a spawn succeeds, matching the capacity check at the top.
    ++Enemies.live;
}
