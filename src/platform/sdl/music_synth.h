#pragma once
// The music synthesizer as the game plays it: its settings and the state each piece starts from.
// The sound library and the tool that measures the pieces' loudness both make their synthesizer
// here, so what is measured is what the player hears. No SDL in here.
#include "platform/common/midi_length.h"

#include <fluidsynth.h>

#include <cstdint>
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

// The fade's gain over `count` stereo frames at `out`, `left` of its `total` frames to go at the
// first: the same ramp whether the music is synthesized or played from the cache.
void ApplyFade(float* out, int count, int64_t left, int64_t total);

// One piece at a time on a synthesizer, as the game plays it: from its beginning on reset
// channels, looping, or played once up to its last event and faded out there over
// kMusicEndFadeMs; a fade on request stops it at the fade's end. The sound library renders the
// game's music with it, and the video of a replay renders its sound track with it.
class PiecePlayer {
  public:
    PiecePlayer(fluid_synth_t* synth, int rate) : synth_(synth), rate_(rate) {}
    ~PiecePlayer() { Stop(); }
    PiecePlayer(const PiecePlayer&) = delete;
    PiecePlayer& operator=(const PiecePlayer&) = delete;

    // Starts the piece (a standard MIDI file of `milliseconds` up to its last event, using
    // `presets`); false, and silence, when the synthesizer cannot play it.
    bool Start(const std::vector<uint8_t>& midi, const std::vector<MidiPreset>& presets,
               uint32_t milliseconds, bool loop);
    void Stop();
    // A running fade keeps its pace.
    void BeginFade(int milliseconds);
    bool Playing() const { return player_ != nullptr; }
    // Moves the piece to `tick`, `playedFrames` from its start, once the player has played on
    // (the synthesizer's player takes a seek only while it plays).
    void Seek(int tick, int64_t playedFrames);
    // The player's place in the piece, in MIDI ticks.
    int CurrentTick() const { return lastTick_; }
    // Writes `frames` stereo frames at `out`: the piece, then silence once it has ended.
    // Returns the times a looping piece started again from its beginning.
    int Render(float* out, int frames);

  private:
    bool RenderPart(float* out, int count);

    fluid_synth_t* synth_;
    int rate_;
    fluid_player_t* player_ = nullptr;
    bool loop_ = false;
    int64_t played_ = 0; // frames since the piece started
    int64_t length_ = 0; // frames up to the last event
    int64_t fadeLeft_ = 0;
    int64_t fadeTotal_ = 0; // 0: not fading
    int lastTick_ = 0;
    int seekTick_ = -1; // a seek the player has not taken yet
};

} // namespace kvsdl
