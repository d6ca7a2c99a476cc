#pragma once
// The music synthesizer as the game plays it: its settings and the state each piece starts from.
// The sound library and the tool that measures the pieces' loudness both make their synthesizer
// here, so what is measured is what the player hears. No SDL in here.
#include "midi_length.h"

#include <fluidsynth.h>

#include <vector>

namespace kvsdl {

// Where the General MIDI soundfont is looked for when the player named none (or it is missing).
inline constexpr const char* kFallbackSoundFonts[] = {"/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                                      "/usr/share/sounds/sf2/default-GM.sf2"};

inline constexpr int kMusicRate = 44100; // frames a second of the output the game asks for
// One gain for every piece: the pieces carry their own levels (channel volume, expression,
// velocities), made to one loudness at this gain.
inline constexpr double kMusicGain = 1.0;
// The pieces play six channels at most: 64 voices leave room for every release.
inline constexpr int kMusicPolyphony = 64;
// A piece played once is faded out over this when it reaches its last event, so it ends there
// without a click rather than after seconds of reverb.
inline constexpr int kMusicEndFadeMs = 200;

// Settings of a music synthesizer writing `rate` frames a second; nullptr when none can be made.
// The caller deletes them after the synthesizer.
fluid_settings_t* NewMusicSettings(int rate);

// Every piece starts on channels in their initial state, as on a new synthesizer, without loading
// sounds it does not use (`presets`, as MeasureMidi lists them).
void ResetMusicChannels(fluid_synth_t* synth, const std::vector<MidiPreset>& presets);

} // namespace kvsdl
