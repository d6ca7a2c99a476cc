// The sound library on SDL2_mixer: one MIDI piece at a time through its FluidSynth backend with
// Debian's General MIDI soundfont, and six wave slots, each on its own mixer channel.
//
// The MTSetPlayCount number is accepted and not used: the loop flag alone decides whether the
// piece repeats, and a piece always starts from its beginning at full volume. The mode argument
// of STReadFile is not used either. A piece played once ends at its last MIDI event (with a short
// fade), not after FluidSynth's seconds of reverb.
#include "base/sound.h"
#include "base/errors.h"
#include "midi_length.h"
#include "sdl_mapping.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr int kSlots = 6;
constexpr int kEndFadeMs = 200; // no click when a piece is cut at its last event

struct Audio {
    int state = 0; // 0 not tried, 1 open, -1 no output at all
    std::string failure;
    Mix_Music* piece = nullptr;
    uint32_t pieceLength = 0; // ms up to the last event
    bool loop = false;
    bool looping = false; // how the playing piece was started
    Uint32 startedAt = 0; // SDL ticks
    bool ended = false;   // played once to its end, fading out
    std::array<Mix_Chunk*, kSlots> chunks{};
};

Audio& A() {
    static Audio audio;
    return audio;
}

// Stops the mixer's thread before the libraries it calls into are torn down.
void CloseAudioAtExit() {
    Mix_HaltMusic();
    Mix_CloseAudio();
}

bool OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

// Opens the output at the first use. Machines without a sound card get SDL's silent driver, which
// still plays at real speed, so pieces end and fades finish as they would with sound.
bool EnsureAudio() {
    Audio& a = A();
    if (a.state == 0) {
        bool open = false;
        struct stat snd {};
        if (stat("/dev/snd", &snd) == 0) {
            open = OpenDevice();
        } else {
            // No sound card: only a sound server can play, and probing ALSA would just print
            // errors.
            for (const char* driver : {"pipewire", "pulseaudio"}) {
                SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
                if ((open = OpenDevice())) break;
            }
        }
        if (!open) {
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            open = OpenDevice();
        }
        if (open) {
            a.state = 1;
            std::atexit(CloseAudioAtExit);
            Mix_AllocateChannels(kSlots);
            struct stat info {};
            if (stat(kSoundFont, &info) == 0) Mix_SetSoundFonts(kSoundFont);
            Mix_Init(MIX_INIT_MID);
        } else {
            a.state = -1;
            a.failure = SDL_GetError();
        }
    }
    return a.state == 1;
}

void RequireAudio() {
    if (!EnsureAudio())
        throw KvError(kErrDeviceUnavailable, ErrorDescription(kErrDeviceUnavailable) +
                                                 ": no sound output (" + A().failure + ")");
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

[[noreturn]] void FailLoad(const std::string& path, const std::string& reason) {
    if (!FileExists(path))
        throw KvError(kErrFileNotFound, ErrorDescription(kErrFileNotFound) + ": " + path);
    throw KvError(kErrPathFileAccess,
                  ErrorDescription(kErrPathFileAccess) + ": " + path + " (" + reason + ")");
}

kvsdl::MidiLength MeasureMidiFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) FailLoad(path, "cannot be opened");
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    return kvsdl::MeasureMidi(bytes);
}

Mix_Chunk** Slot(int32_t slot) {
    if (slot < 1 || slot > kSlots) return nullptr;
    return &A().chunks[static_cast<size_t>(slot - 1)];
}

} // namespace

void MTReadFile(const std::string& path) {
    RequireAudio();
    Audio& a = A();
    if (!FileExists(path)) FailLoad(path, {});
    const kvsdl::MidiLength length = MeasureMidiFile(path);
    if (!length.valid) FailLoad(path, "not a playable MIDI file: " + length.problem);
    // The new piece is loaded while the old one still exists: FluidSynth then finds the
    // soundfont's samples in its cache instead of reading them again.
    Mix_Music* next = Mix_LoadMUS(path.c_str());
    if (!next) FailLoad(path, Mix_GetError());
    Mix_HaltMusic(); // also ends a fade, which would otherwise make the free wait for it
    if (a.piece) Mix_FreeMusic(a.piece);
    a.piece = next;
    a.pieceLength = length.milliseconds;
    a.ended = false;
}

void MTSetLoop(int32_t loop) {
    A().loop = loop != 0;
}

void MTSetPlayCount(int32_t) {
    Audio& a = A();
    if (!EnsureAudio() || !a.piece) return;
    if (Mix_FadingMusic() != MIX_NO_FADING) Mix_HaltMusic(); // starting would wait for the fade
    if (Mix_PlayMusic(a.piece, a.loop ? -1 : 1) != 0) return;
    a.looping = a.loop;
    a.startedAt = SDL_GetTicks();
    a.ended = false;
}

int32_t MTIsPlay() {
    Audio& a = A();
    if (a.state != 1 || !Mix_PlayingMusic() || a.ended) return 0;
    if (!a.looping && SDL_GetTicks() - a.startedAt >= a.pieceLength) {
        a.ended = true;
        if (Mix_FadingMusic() != MIX_FADING_OUT) Mix_FadeOutMusic(kEndFadeMs);
        return 0;
    }
    return 1;
}

void MTStop() {
    if (A().state == 1) Mix_HaltMusic();
}

void MTFadeOut(int32_t milliseconds) {
    if (A().state != 1 || !Mix_PlayingMusic()) return;
    if (milliseconds <= 0) {
        Mix_HaltMusic();
    } else if (Mix_FadingMusic() != MIX_FADING_OUT) {
        Mix_FadeOutMusic(milliseconds);
    }
}

void STInit(int32_t, int32_t) {
    RequireAudio();
}

void STReadFile(int32_t slot, const std::string& path, int32_t) {
    Mix_Chunk** chunk = Slot(slot);
    if (!chunk) throw KvError(5, "Invalid sound slot " + std::to_string(slot));
    RequireAudio();
    if (!FileExists(path)) FailLoad(path, {});
    Mix_Chunk* loaded = Mix_LoadWAV(path.c_str());
    if (!loaded) FailLoad(path, Mix_GetError());
    Mix_HaltChannel(slot - 1);
    if (*chunk) Mix_FreeChunk(*chunk);
    *chunk = loaded;
}

void STSetVolume(int32_t slot, int32_t volume) {
    if (!Slot(slot) || !EnsureAudio()) return;
    Mix_Volume(slot - 1, kvsdl::MixerVolume(volume));
}

void STPlay(int32_t slot) {
    Mix_Chunk** chunk = Slot(slot);
    if (!chunk || !*chunk || A().state != 1) return;
    Mix_PlayChannel(slot - 1, *chunk, 0); // restarts the slot's sound if it is still playing
}
