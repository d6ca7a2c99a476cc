#include "music_synth.h"

#include <algorithm>

namespace kvsdl {

fluid_settings_t* NewMusicSettings(int rate) {
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return nullptr;
    fluid_settings_setnum(settings, "synth.sample-rate", rate);
    fluid_settings_setnum(settings, "synth.gain", kMusicGain);
    fluid_settings_setint(settings, "synth.polyphony", kMusicPolyphony);
    // Reverb and chorus as the pieces' CC91 and CC93 ask, with the synthesizer's own rooms; named
    // here so that a different default of another FluidSynth cannot change one side only.
    fluid_settings_setint(settings, "synth.reverb.active", 1);
    fluid_settings_setint(settings, "synth.chorus.active", 1);
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    // Channels are reset by ResetMusicChannels, without loading sounds no piece asked for.
    fluid_settings_setint(settings, "player.reset-synth", 0);
    return settings;
}

// A full reset would choose the first piano on every channel and so load its samples; instead the
// channels lose their sounds and get the default ones only when the piece plays notes with them.
void ResetMusicChannels(fluid_synth_t* synth, const std::vector<MidiPreset>& presets) {
    constexpr int kDrums = 9;
    const bool piano = std::count(presets.begin(), presets.end(), MidiPreset{0, 0}) > 0;
    const bool kit = std::count(presets.begin(), presets.end(), MidiPreset{128, 0}) > 0;
    for (int channel = 0; channel < 16; ++channel) {
        fluid_synth_cc(synth, channel, 121, 0); // reset all controllers
        fluid_synth_cc(synth, channel, 7, 100); // volume
        fluid_synth_cc(synth, channel, 10, 64); // pan
        fluid_synth_unset_program(synth, channel);
        if (channel != kDrums) fluid_synth_bank_select(synth, channel, 0);
        if (channel == kDrums ? kit : piano) fluid_synth_program_change(synth, channel, 0);
    }
}

bool PiecePlayer::Start(const std::vector<uint8_t>& midi, const std::vector<MidiPreset>& presets,
                        uint32_t milliseconds, bool loop) {
    Stop();
    ResetMusicChannels(synth_, presets);
    player_ = new_fluid_player(synth_);
    if (!player_) return false;
    if (fluid_player_add_mem(player_, midi.data(), midi.size()) != FLUID_OK ||
        fluid_player_set_loop(player_, loop ? -1 : 1) != FLUID_OK ||
        fluid_player_play(player_) != FLUID_OK) {
        delete_fluid_player(player_);
        player_ = nullptr;
        return false;
    }
    loop_ = loop;
    played_ = 0;
    length_ = static_cast<int64_t>(milliseconds) * rate_ / 1000;
    lastTick_ = 0;
    fadeTotal_ = 0;
    seekTick_ = -1;
    return true;
}

void PiecePlayer::Stop() {
    if (player_) {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
        player_ = nullptr;
    }
    fluid_synth_all_sounds_off(synth_, -1);
    fadeTotal_ = 0;
    seekTick_ = -1;
}

void PiecePlayer::Seek(int tick, int64_t playedFrames) {
    if (!player_) return;
    seekTick_ = tick;
    played_ = playedFrames;
}

void PiecePlayer::BeginFade(int milliseconds) {
    if (fadeTotal_ > 0 || !player_) return;
    fadeTotal_ = std::max<int64_t>(1, static_cast<int64_t>(milliseconds) * rate_ / 1000);
    fadeLeft_ = fadeTotal_;
}

void ApplyFade(float* out, int count, int64_t left, int64_t total) {
    for (int i = 0; i < count; ++i) {
        const float gain =
            static_cast<float>(std::max<int64_t>(left - i, 0)) / static_cast<float>(total);
        out[2 * i] *= gain;
        out[2 * i + 1] *= gain;
    }
}

// Writes `count` frames, following the fade; false once the fade has ended the piece.
bool PiecePlayer::RenderPart(float* out, int count) {
    fluid_synth_write_float(synth_, count, out, 0, 2, out, 1, 2);
    if (fadeTotal_ > 0) {
        ApplyFade(out, count, fadeLeft_, fadeTotal_);
        fadeLeft_ -= count;
        if (fadeLeft_ <= 0) {
            Stop();
            return false;
        }
    }
    return true;
}

// The piece in parts cut where it reaches its end or its fade ends, then silence.
int PiecePlayer::Render(float* out, int frames) {
    int done = 0, restarts = 0;
    while (done < frames && player_) {
        if (!loop_ && played_ >= length_) BeginFade(kMusicEndFadeMs);
        int64_t part = frames - done;
        if (!loop_ && fadeTotal_ == 0) part = std::min(part, length_ - played_);
        if (fadeTotal_ > 0) part = std::min(part, fadeLeft_);
        part = std::max<int64_t>(part, 1);
        const bool more = RenderPart(out + 2 * done, static_cast<int>(part));
        done += static_cast<int>(part);
        played_ += part;
        if (!more) break;
        const int tick = fluid_player_get_current_tick(player_);
        if (tick < lastTick_) ++restarts;
        lastTick_ = tick;
    }
    std::fill(out + 2 * done, out + 2 * frames, 0.0f);
    if (seekTick_ >= 0 && player_ && fluid_player_seek(player_, seekTick_) == FLUID_OK) {
        seekTick_ = -1;
        lastTick_ = 0; // not a restart: the player goes on from the tick it was sent to
    }
    return restarts;
}

} // namespace kvsdl
