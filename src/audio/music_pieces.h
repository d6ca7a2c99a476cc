#pragma once
// The twelve music pieces, by what plays them; the number is the piece's place in kMusicFiles.
#include <cstdint>

enum MusicPiece : int32_t {
    kMusicTitle = 0,
    kMusicStage1 = 1,
    kMusicStage2 = 2,
    kMusicStage3 = 3,
    kMusicStage4 = 4,       // at stage 4's start and again after its middle piece
    kMusicNeverPlayed1 = 5, // checked at start-up only
    kMusicStage4Middle = 6,
    kMusicBoss = 7, // the boss fights of every stage
    kMusicStageClear = 8,
    kMusicLaunchPad = 9,
    kMusicTakeOff = 10,
    kMusicNeverPlayed2 = 11, // checked at start-up only
    kMusicPieceCount
};
