#pragma once
// The state of a flight: frame clock and timing, stage and score, how the play ends, the launch
// pad's choices and the development toggles.
#include <cstdint>

// Frames since the current screen or stage began; 0 on its first frame. Drives every timeline.
extern int32_t FrameCounter;
extern int32_t FramePeriod;     // ms per frame
extern int32_t FpsCount;        // frames counted in the current one-second window
extern int32_t FpsValue;        // count of the last completed window
extern uint32_t FpsWindowStart; // clock time (ms) at which the current window began
extern int16_t FrameClockHeld;  // while set, FrameCounter stands still at the end of a frame

// Milliseconds taken by the last frame: whole frame, logic phase, draw phase.
struct FrameTimingRecord {
    int32_t LoopTime = 0;
    int32_t MathTime = 0;
    int32_t DrawTime = 0;
};
extern FrameTimingRecord FrameTiming;

extern int32_t Stage; // 1..4 in play, 0 on the launch pad
extern int32_t Score;
extern int32_t RankingPosition; // 0-based place in the high-score table, -1 none
extern int32_t ShieldBonusRate; // stage bonus per saved shield point

extern int16_t ReturnToTitle;
extern int16_t GameOver;
extern int32_t GameOverFrame; // FrameCounter when game over began

extern int16_t PracticeMode; // a single stage is flown
extern int32_t StartStage;   // 0 normal run, 1..4 practice of that stage
// Centre of the launch pad's platform, drawn under the ship while Stage is 0.
extern float PadX;
extern float PadY;

// Development toggles, live only in the development build.
extern int16_t HitBoxOverlay;
extern int16_t MatchLess;
extern int16_t Power10X;
extern int16_t CounterOverlay;
