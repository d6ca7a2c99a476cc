// The sound library on the page: the page's scripts play (KvPage, Web Audio), while whether the
// music plays is kept here by the clock, as the native library keeps it, so the game waits for a
// piece's end the same way with or without the page's sound.
#include "platform/sound.h"
#include "base/errors.h"
#include "platform/common/display_settings.h"
#include "platform/common/midi_length.h"
#include "platform/music_prepare.h"
#include "platform/system.h"
#include "platform/web/bridge.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

// No piece or sound of ours comes near these.
constexpr uint64_t kLargestMidi = 1u << 20;
constexpr uint64_t kLargestWave = 4u << 20;

struct Music {
    std::string path; // the piece read last
    uint32_t milliseconds = 0;
    bool loop = false, looping = false, playing = false, fading = false;
    uint32_t startedAt = 0, fadeEndsAt = 0;
};

struct Sound {
    Music music;
    std::array<uint32_t, 6> waveLengths{}; // 0: an empty slot
};

Sound& S() {
    static Sound s;
    return s;
}

// The player's volumes of display.ini go to the page once, before its first sound: the page's
// mix puts them on top of the levelled waves and pieces as the native mixer does.
void TellVolumes() {
    static const bool told = [] {
        const kvsdl::DisplaySettings player =
            kvsdl::LoadDisplaySettings(kvsdl::DisplaySettingsPath());
        kv_web_sound_volumes(player.musicVolume, player.effectsVolume);
        return true;
    }();
    (void)told;
}

bool FileExists(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

[[noreturn]] void FailLoad(const std::string& path, const std::string& reason) {
    if (!FileExists(path))
        throw KvError(kErrFileNotFound, ErrorDescription(kErrFileNotFound) + ": " + path);
    throw KvError(kErrPathFileAccess,
                  ErrorDescription(kErrPathFileAccess) + ": " + path + " (" + reason + ")");
}

std::vector<uint8_t> ReadWhole(const std::string& path, uint64_t largest) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) FailLoad(path, "cannot be opened");
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > largest) FailLoad(path, "too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) FailLoad(path, "cannot be read");
    return bytes;
}

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b[at + static_cast<size_t>(i)];
    return v;
}

// How long a RIFF wave of PCM sounds, in milliseconds; 0 with `problem` set when it is none.
uint32_t WaveMilliseconds(const std::vector<uint8_t>& b, std::string& problem) {
    if (b.size() < 12 || Le(b, 0, 4) != 0x46464952 || Le(b, 8, 4) != 0x45564157) {
        problem = "not a RIFF wave file";
        return 0;
    }
    uint32_t byteRate = 0, dataBytes = 0;
    bool data = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t id = Le(b, at, 4), size = Le(b, at + 4, 4);
        if (id == 0x20746d66 && size >= 16 && at + 8 + 16 <= b.size()) byteRate = Le(b, at + 16, 4);
        if (id == 0x61746164) {
            data = true;
            dataBytes = static_cast<uint32_t>(std::min<uint64_t>(size, b.size() - at - 8));
            break;
        }
        at += 8 + uint64_t{size} + (size & 1);
    }
    if (byteRate == 0 || !data) {
        problem = "a wave file without its format or its sound";
        return 0;
    }
    return static_cast<uint32_t>(uint64_t{dataBytes} * 1000 / byteRate);
}

bool ValidSlot(int32_t slot) {
    return slot >= 1 && slot <= 6;
}

} // namespace

void MTReadFile(const std::string& path) {
    TellVolumes();
    Music& m = S().music;
    const std::vector<uint8_t> bytes = ReadWhole(path, kLargestMidi);
    const kvsdl::MidiLength measured = kvsdl::MeasureMidi(bytes);
    if (!measured.valid) FailLoad(path, "not a playable MIDI file: " + measured.problem);
    // Loading a piece ends the one that plays.
    if (m.playing) kv_web_music_stop();
    m.playing = m.fading = false;
    m.path = path;
    m.milliseconds = measured.milliseconds;
}

void MTPrepare(const std::string& path) {
    TellVolumes();
    kv_web_music_prepare(path.c_str());
}

void MTSetLoop(int32_t loop) {
    S().music.loop = loop != 0;
}

void MTSetPlayCount(int32_t) {
    Music& m = S().music;
    if (m.path.empty()) return;
    m.playing = true;
    m.looping = m.loop;
    m.fading = false;
    m.startedAt = timeGetTime();
    kv_web_music_play(m.path.c_str(), m.looping ? 1 : 0, 0);
}

int32_t MTIsPlay() {
    Music& m = S().music;
    if (!m.playing) return 0;
    const uint32_t now = timeGetTime();
    if (m.fading && static_cast<int32_t>(now - m.fadeEndsAt) >= 0) m.playing = false;
    if (!m.looping && now - m.startedAt >= m.milliseconds) m.playing = false;
    return m.playing ? 1 : 0;
}

void MTStop() {
    Music& m = S().music;
    m.playing = m.fading = false;
    kv_web_music_stop();
}

void MTSeek(uint32_t milliseconds) {
    Music& m = S().music;
    if (MTIsPlay() != 1) return;
    if (!m.looping && milliseconds >= m.milliseconds) {
        MTStop();
        return;
    }
    m.startedAt = timeGetTime() - milliseconds;
    const uint32_t at =
        m.looping && m.milliseconds > 0 ? milliseconds % m.milliseconds : milliseconds;
    kv_web_music_seek(at);
}

void MTFadeOut(int32_t milliseconds) {
    Music& m = S().music;
    if (MTIsPlay() != 1) return;
    if (milliseconds <= 0) {
        MTStop();
        return;
    }
    if (m.fading) return; // a running fade keeps its pace
    m.fading = true;
    m.fadeEndsAt = timeGetTime() + static_cast<uint32_t>(milliseconds);
    kv_web_music_fade_out(milliseconds);
}

void STInit(int32_t, int32_t) {
    TellVolumes();
}

void STReadFile(int32_t slot, const std::string& path, int32_t) {
    TellVolumes();
    if (!ValidSlot(slot)) throw KvError(5, "Invalid sound slot " + std::to_string(slot));
    const std::vector<uint8_t> bytes = ReadWhole(path, kLargestWave);
    std::string problem;
    const uint32_t ms = WaveMilliseconds(bytes, problem);
    if (!problem.empty()) FailLoad(path, problem);
    S().waveLengths[static_cast<size_t>(slot - 1)] = ms;
    kv_web_effect_load(slot, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void STSetVolume(int32_t slot, int32_t volume) {
    if (ValidSlot(slot)) kv_web_effect_volume(slot, volume);
}

void STPlay(int32_t slot) {
    if (ValidSlot(slot) && S().waveLengths[static_cast<size_t>(slot - 1)] > 0)
        kv_web_effect_play(slot, 0);
}

uint32_t STLength(int32_t slot) {
    return ValidSlot(slot) ? S().waveLengths[static_cast<size_t>(slot - 1)] : 0;
}

void STPlayFrom(int32_t slot, uint32_t milliseconds) {
    if (milliseconds < STLength(slot)) kv_web_effect_play(slot, milliseconds);
}
