#pragma once
// Rewind: a live flight goes back in time within its stage. Every flight keeps the inputs of its
// frames in memory (recorded or not) and the state its stage started from; a rewind re-plays the
// stage silently on those inputs up to the frame asked for, as the replay theatre's seek does,
// and the player flies on from there. A rewound flight is never ranked; recorded, its replay
// holds the inputs actually kept, so it plays back to the flight's real end.
#include <cstdint>

constexpr int32_t kRewindStepFrames = 200; // 5 s a press
constexpr uint32_t kRewindRepeatMs = 250;  // held: one more step each quarter second

// The flight's record, from PreparePlay to EndPlay. While alive the play screen calls
// BeforeFlightFrame and AfterFlightFrame around every frame.
class FlightRecord {
  public:
    FlightRecord();
    ~FlightRecord();
    FlightRecord(const FlightRecord&) = delete;
    FlightRecord& operator=(const FlightRecord&) = delete;
};

// Around one frame of the live play: before its logic, and after its drawing (before its end).
void BeforeFlightFrame();
void AfterFlightFrame();

// Goes back `frames` frames (the next frame to run becomes FrameCounter - frames), never before
// the stage's first frame, and draws the frame now shown. Returns the frames gone back, 0 when
// none could be.
int32_t RewindFlight(int32_t frames);

// The flight has been rewound at least once.
bool FlightRewound();
// Frames run since the play began, the clock music and sounds are placed on.
int64_t FlightClock();

// Keeps the flight out of the high-score table from now to its end (the table as it stood when
// the flight began comes back then, undoing anything the flight entered).
void KeepFlightUnranked();
