#include "sound_service.h"

#include "base/shell_flags.h"
#include "persist/config.h"
#include "persist/files.h"
#include "platform/music_prepare.h"
#include "platform/sound.h"

#include <algorithm>
#include <cstdint>

const std::array<const char*, kMusicPieceCount> kMusicFiles = {
    "mid/01jdrive.mid", "mid/dayandda.mid", "mid/cheerful.mid", "mid/deepdyed.mid",
    "mid/dregsofs.mid", "mid/potentia.mid", "mid/Battle.mid",   "mid/Edge.mid",
    "mid/2300.mid",     "mid/tk_f01.mid",   "mid/mission.mid",  "mid/lone.mid",
};
const std::array<const char*, 6> kSoundEffectFiles = {"wav/00.wav", "wav/01.wav", "wav/02.wav",
                                                      "wav/03.wav", "wav/04.wav", "wav/05.wav"};
std::array<std::string, kMusicPieceCount> MusicPaths;
std::array<std::string, 6> SoundEffectPaths;

MusicCueRecord MusicCue;
int64_t MusicCueClock = 0;
std::array<int64_t, 6> SoundEffectCue = {-1, -1, -1, -1, -1, -1};

void LoadMusic(MusicPiece piece) {
    MusicCue.loaded = piece;
    if (!MusicOn) return;
    const std::string& path = MusicPaths.at(static_cast<size_t>(piece));
    MTReadFile(path.empty() ? AssetPath(kMusicFiles.at(static_cast<size_t>(piece))) : path);
}

namespace {

constexpr int32_t kNoNextPiece = -1;

// The piece that most likely follows each one: the title's the launch pad's, the launch pad's the
// take-off's, that the first stage's, a stage's its boss music (the fourth's its middle piece
// first), the boss music the stage clear.
constexpr std::array<int32_t, kMusicPieceCount> kNextPiece = {
    kMusicLaunchPad,    // after kMusicTitle
    kMusicBoss,         // after kMusicStage1
    kMusicBoss,         // after kMusicStage2
    kMusicBoss,         // after kMusicStage3
    kMusicStage4Middle, // after kMusicStage4
    kNoNextPiece,       // after kMusicNeverPlayed1
    kMusicBoss,         // after kMusicStage4Middle
    kMusicStageClear,   // after kMusicBoss
    kNoNextPiece,       // after kMusicStageClear
    kMusicTakeOff,      // after kMusicLaunchPad
    kMusicStage1,       // after kMusicTakeOff
    kNoNextPiece,       // after kMusicNeverPlayed2
};

// Has the sound library make the piece after `piece` ready, when the music is on.
void PrepareNextMusic(int32_t piece) {
    if (!MusicOn || piece < 0 || piece >= static_cast<int32_t>(kNextPiece.size())) return;
    const int32_t next = kNextPiece[static_cast<size_t>(piece)];
    if (next == kNoNextPiece) return;
    const std::string& path = MusicPaths.at(static_cast<size_t>(next));
    MTPrepare(path.empty() ? AssetPath(kMusicFiles.at(static_cast<size_t>(next))) : path);
}

} // namespace

void StartMusic(int16_t loop, int32_t count) {
    MusicCue.piece = MusicCue.loaded;
    MusicCue.loop = loop;
    MusicCue.count = count;
    MusicCue.startedAt = MusicCueClock;
    MusicCue.stopped = false;
    if (!MusicOn) return;
    MTSetLoop(loop);
    MTSetPlayCount(count);
    PrepareNextMusic(MusicCue.piece);
}

bool IsMusicPlaying() {
    return MTIsPlay() == 1;
}

void StopMusic(int32_t fade) {
    MusicCue.stopped = true;
    if (fade == 0)
        MTStop();
    else
        MTFadeOut(fade);
}

void ResumeMusicCue(int64_t clock) {
    if (!MusicOn || MusicCue.piece < 0 || MusicCue.stopped) return;
    const auto number = static_cast<size_t>(MusicCue.piece);
    const std::string& path = MusicPaths.at(number);
    MTReadFile(path.empty() ? AssetPath(kMusicFiles.at(number)) : path);
    MTSetLoop(MusicCue.loop);
    MTSetPlayCount(MusicCue.count);
    const int64_t ms = std::clamp<int64_t>((clock - MusicCue.startedAt) * 25, 0, UINT32_MAX);
    if (ms > 0) MTSeek(static_cast<uint32_t>(ms));
}

void PlaySoundEffect(int32_t slot) {
    if (!SoundEffectsBuild) return;
    if (slot >= 1 && slot <= static_cast<int32_t>(SoundEffectCue.size()))
        SoundEffectCue[static_cast<size_t>(slot - 1)] = MusicCueClock;
    if (SoundEffectsOn) STPlay(slot);
}

void SoundTimes(int32_t slot, int32_t times) {
    for (int32_t i = 0; i < times; ++i)
        PlaySoundEffect(slot);
}

void ForgetSoundEffectCue() {
    SoundEffectCue.fill(-1);
}

void ResumeSoundEffects(int64_t clock) {
    if (!SoundEffectsBuild || !SoundEffectsOn) return;
    for (size_t i = 0; i < SoundEffectCue.size(); ++i) {
        const int64_t startedAt = SoundEffectCue[i];
        if (startedAt < 0 || startedAt > clock) continue;
        const auto slot = static_cast<int32_t>(i + 1);
        const int64_t ms = (clock - startedAt) * 25;
        if (ms >= STLength(slot)) continue; // over by then (or an empty slot)
        if (ms == 0)
            STPlay(slot);
        else
            STPlayFrom(slot, static_cast<uint32_t>(ms));
    }
}
