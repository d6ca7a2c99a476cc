/*
 * Keeps the combo and graze gauge of one life beside the run's Score. Kills raise Score and Combo,
 * hits halve Combo, and grazes fill the gauge. ShieldRestore pays out a full gauge through
 * PayRestore, which also enlarges the gauge, and a destruction resets the life's counters.
 */
#include "player/score.h"

#include "audio/sound_service.h"
#include "persist/config.h"
#include "records/floating_texts.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/ship_record.h"

#include <string>

int32_t Combo = 0;
int32_t MaxCombo = 0;
int32_t GrazeCount = 0;
// The gauge starts at 300, but ResetScoringOnDestruction restarts it at 200.
int32_t GrazeTarget = 300;
int32_t RestoreCount = 0;

void AwardKill(int32_t value, float x, float y) {
    AwardOwnerKill(value);
    Combo += 1;
    if (Combo > MaxCombo) MaxCombo = Combo;
    SpawnFloatingText({.Text = "X " + std::to_string(Combo),
                       .X = x,
                       .Y = y,
                       .Lifetime = 40,
                       .Spacing = 16,
                       .Centred = -1});
}

void AwardOwnerKill(int32_t value) {
    Score += value;
    if (Score < 0) Score = 0; // enemies worth less than nothing never make the score negative
}

void HalveCombo() {
    if (Combo > 0) Combo = Combo / 2;
}

void CountGraze() {
    if (GrazeCount < GrazeTarget) GrazeCount += 1;
}

bool PayRestore() {
    // n is the count before this restore: the third restore (n = 2) pays 30000 when Shields is
    // above 7, or else adds a shield point.
    const int32_t n = RestoreCount;
    RestoreCount = n + 1;
    const bool paid = PlayerShip.Shields > 7;
    if (paid)
        Score += (n + 1) * 10000;
    else
        PlayerShip.Shields += 1;
    GrazeCount = 0;
    // Grows by half each time: 300 becomes 450, then 675.
    GrazeTarget = RoundEven(static_cast<double>(GrazeTarget) * 1.5);
    return paid;
}

void ResetScoringOnDestruction() {
    Combo = 0;
    MaxCombo = 0;
    GrazeCount = 0;
    GrazeTarget = 200;
    RestoreCount = 0;
}

int32_t ShieldBonusRateStep() {
    return ByDifficulty(1000, 2000, 3000);
}

void ShieldRestore() {
    if (GrazeCount < GrazeTarget) return;
    // PayRestore has already raised RestoreCount, so the text shows the multiplier just paid, such
    // as "2 X 10000 pts.".
    const std::string text = PayRestore() ? std::to_string(RestoreCount) + " X 10000 pts."
                                          : std::string("Shield Restore !");
    SpawnFloatingText(
        {.Text = text, .X = 502, .Y = 66, .Lifetime = 80, .Spacing = 16, .Centred = -1});
    PlaySoundEffect(kSoundShieldRestore);
    // Also rescues a ship that started dying this frame.
    PlayerShip.InvulnerableSince = FrameCounter;
    PlayerShip.State = kShipInvulnerable;
}

void PayStageBonus() {
    // Example: 5 shields at a rate of 2000, MaxCombo 30 and 2 restores pay 10000 + 3000 + 10000 =
    // 23000.
    Score += PlayerShip.Shields * ShieldBonusRate + MaxCombo * 100 + RestoreCount * 5000;
}

void ApplyContinuePenalty() {
    Score = Score / 2;
}
