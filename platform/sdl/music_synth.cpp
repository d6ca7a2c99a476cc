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

} // namespace kvsdl
