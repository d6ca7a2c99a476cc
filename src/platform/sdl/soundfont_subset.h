#pragma once
// A soundfont read as if it held only some of its sounds. The synthesizer builds tables for every
// preset of a soundfont it opens, whichever ones are played: for the usual General MIDI font about
// 12 MiB, where the two dozen sounds of the game's pieces need a tenth of that. The reduced font
// is the same file with its preset and instrument tables cut down to the sounds asked for; the
// samples are read from the file as they are, so every sound plays exactly as from the whole font.
// No SDL in here.
#include "platform/common/midi_length.h"

#include <fluidsynth.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvsdl {

// The preset data chunk of a soundfont (the body of its "pdta" list, after the list type) cut
// down to `presets`, with the presets the synthesizer falls back to when one of them is missing
// (the same program in bank 0, else the first piano; the standard kit for drum banks), each
// instrument the kept presets use, and every sample header as it was, so the samples keep their
// numbers. Empty, with `problem` set, when the chunk is not one it can read.
std::vector<uint8_t> ReducePresetData(const std::vector<uint8_t>& presetData,
                                      const std::vector<MidiPreset>& presets, std::string& problem);

// Adds to `synth` a soundfont loader that opens the files named with ReduceSoundFont reduced, and
// leaves every other file to the synthesizer's own loader. Called before any soundfont loads.
void AddReducingLoader(fluid_synth_t* synth, fluid_settings_t* settings);

// From now on the soundfont at `path` opens reduced to `presets` (for every synthesizer with the
// reducing loader). False, with `problem`, when the file cannot be reduced: it then opens whole.
bool ReduceSoundFont(const std::string& path, const std::vector<MidiPreset>& presets,
                     std::string& problem);

// From now on the soundfont at `path` opens whole again.
void ReadSoundFontWhole(const std::string& path);

} // namespace kvsdl
