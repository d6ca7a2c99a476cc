/*
 * Defines the flight-wide state with its starting values: a 25 ms frame period, no ranking place,
 * and the launch pad centred at (320, 564).
 */
#include "records/play_state.h"

int32_t FrameCounter = 0;
int32_t FramePeriod = 25;
int32_t FpsCount = 0;
int32_t FpsValue = 0;
uint32_t FpsWindowStart = 0;
int16_t FrameClockHeld = 0;

FrameTimingRecord FrameTiming;

int32_t Stage = 0;
int32_t Score = 0;
int32_t RankingPosition = -1;
int32_t ShieldBonusRate = 0;

int16_t ReturnToTitle = 0;
int16_t GameOver = 0;
int32_t GameOverFrame = 0;

int16_t PracticeMode = 0;
int32_t StartStage = 0;
float PadX = 320;
float PadY = 564;

int16_t HitBoxOverlay = 0;
int16_t MatchLess = 0;
int16_t Power10X = 0;
int16_t CounterOverlay = 0;
