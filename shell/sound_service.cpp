/*
 * Passes the game's sound requests to the MT and ST calls, skipping music loads and starts while
 * music is off, and sound effects while they are off or not built.
 */
#include "sound_service.h"

#include "persist/config.h"
#include "shell/assets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"

void LoadMusic(int32_t number) {
    if (!MusicOn) return;
    const std::string& path = MusicPaths.at(static_cast<size_t>(number));
    // An empty checked path falls back to the program folder plus the file's name; at() throws on
    // a number outside the tables.
    MTReadFile(path.empty() ? ProgramFolder + kMusicFiles.at(static_cast<size_t>(number)) : path);
}

void StartMusic(int16_t loop, int32_t count) {
    if (!MusicOn) return;
    MTSetLoop(loop);
    MTSetPlayCount(count);
}

bool IsMusicPlaying() {
    return MTIsPlay() == 1;
}

void StopMusic(int32_t fade) {
    if (fade == 0)
        MTStop();
    else
        MTFadeOut(fade);
}

void PlaySoundEffect(int32_t slot) {
    if (!SoundEffectsBuild) return;
    if (SoundEffectsOn) STPlay(slot);
}
