/*
 * Drives the music and sound-effect library while keeping a cue of what should be playing, so that
 * playback can be rebuilt later at the right point. LoadMusic records and reads a piece,
 * StartMusic copies it into the cue with its loop, count and the current MusicCueClock, then
 * readies the likely next piece. ResumeMusicCue and ResumeSoundEffects reload and seek by the
 * ticks elapsed since each start, 25 ms a tick. The cue is kept even while music or effects are
 * switched off.
 */
#include "sound_service.h"

#include "base/files.h"
#include "base/music_prepare.h"
#include "base/shell_flags.h"
#include "base/sound.h"
#include "persist/config.h"

#include <algorithm>
#include <cstdint>

const std::array<const char*, 12> kMusicFiles = {
    "mid/01jdrive.mid", "mid/dayandda.mid", "mid/cheerful.mid", "mid/deepdyed.mid",
    "mid/dregsofs.mid", "mid/potentia.mid", "mid/Battle.mid",   "mid/Edge.mid",
    "mid/2300.mid",     "mid/tk_f01.mid",   "mid/mission.mid",  "mid/lone.mid",
};
const std::array<const char*, 6> kSoundEffectFiles = {"wav/00.wav", "wav/01.wav", "wav/02.wav",
                                                      "wav/03.wav", "wav/04.wav", "wav/05.wav"};
std::array<std::string, 12> MusicPaths;
std::array<std::string, 6> SoundEffectPaths;

MusicCueRecord MusicCue;
int64_t MusicCueClock = 0;
// -1 marks a slot with no recorded start; ForgetSoundEffectCue puts every slot back to it.
std::array<int64_t, 6> SoundEffectCue = {-1, -1, -1, -1, -1, -1};

// The number is recorded before the MusicOn test, so StartMusic still cues the right piece with
// music off; .at throws for a number outside 0 to 11.
void LoadMusic(int32_t number) {
    MusicCue.loaded = number;
    if (!MusicOn) return;
    const std::string& path = MusicPaths.at(static_cast<size_t>(number));
    MTReadFile(path.empty() ? AssetPath(kMusicFiles.at(static_cast<size_t>(number))) : path);
}

namespace {

// The piece that most likely follows each one (by music number; -1 none known): the title's the
// launch pad's, the launch pad's the take-off's, that the first stage's, a stage's its boss
// music (the fourth's its middle piece first), the boss music the stage clear.
constexpr std::array<int32_t, 12> kNextPiece = {9, 7, 7, 7, 6, -1, 7, 8, -1, 10, 1, -1};

// Has the sound library make the piece after `number` ready, when the music is on.
void PrepareNextMusic(int32_t number) {
    // The range test guards the kNextPiece index; a -1 entry in the table then ends it below.
    if (!MusicOn || number < 0 || number >= static_cast<int32_t>(kNextPiece.size())) return;
    const int32_t next = kNextPiece[static_cast<size_t>(number)];
    if (next < 0) return;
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
    // Marked stopped so ResumeMusicCue does not bring the piece back; unlike starting, stopping
    // reaches the library even with music off.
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
    // Elapsed ticks times 25 ms: 40 ticks after the start seek to 1000 ms; a clock before the
    // start clamps to 0 and no seek is made.
    const int64_t ms = std::clamp<int64_t>((clock - MusicCue.startedAt) * 25, 0, UINT32_MAX);
    if (ms > 0) MTSeek(static_cast<uint32_t>(ms));
}

void PlaySoundEffect(int32_t slot) {
    if (!SoundEffectsBuild) return;
    // Slots 1 to 6 map to indices 0 to 5; another slot still reaches STPlay but is never cued.
    if (slot >= 1 && slot <= static_cast<int32_t>(SoundEffectCue.size()))
        SoundEffectCue[static_cast<size_t>(slot - 1)] = MusicCueClock;
    if (SoundEffectsOn) STPlay(slot);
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
        // An effect cued on this very tick plays from its start; one cued 4 ticks earlier resumes
        // 100 ms in.
        if (ms == 0)
            STPlay(slot);
        else
            STPlayFrom(slot, static_cast<uint32_t>(ms));
    }
}
