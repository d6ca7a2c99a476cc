#pragma once
// The music cache: every piece rendered once by the game's own synthesizer set-up (music_synth.h)
// and kept compressed (Ogg Vorbis at a transparent quality) in the player's cache folder, so that a
// piece heard again costs a decoder instead of a synthesizer. An entry is named by the contents
// of the piece and of the soundfont and by the output rate, so a changed soundfont or piece is
// rendered again; it is checked whole before it is played, and a damaged one is never played.
// No SDL in here.
//
// An entry holds the piece as the looping synthesizer plays it, its first two passes (the second
// starts under the first one's reverb tail, as every later pass does) and the start of the third,
// followed by the 200 ms fade-out that ends it when it is played once. Later passes repeat the
// second: going round, the start of the third fades into the second's over kLoopOverlap frames,
// as the voices sounding across the loop point are not at the same phase in two passes.
#include "platform/common/midi_length.h"

#include <fluidsynth.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kvsdl {

// Raised whenever what an entry holds or how it is rendered changes: older entries are left.
inline constexpr uint32_t kMusicCacheVersion = 1;

// $XDG_CACHE_HOME/korvanth/music, else ~/.cache/korvanth/music; "" when neither is known.
std::string MusicCacheFolder();

// A 64-bit hash of bytes (not cryptographic: it tells contents apart and finds damage).
uint64_t HashBytes(const uint8_t* data, size_t size, uint64_t seed = 0);

// The hash of the soundfont file's contents. Reading 100 MB and more takes a while, so the hash
// is remembered in `folder` by the file's path, size, time and inode; `folder` may be read-only.
// Without `mayRead` only a remembered hash is given. False, with `problem`, when the file cannot
// be read (or, without `mayRead`, its hash is not remembered).
// Setting `*stop` gives the reading up.
bool SoundFontHash(const std::string& folder, const std::string& path, uint64_t& hash,
                   std::string& problem, bool mayRead = true,
                   const std::atomic<bool>* stop = nullptr);

// The entry's file name for a piece (the hash of its bytes) with a soundfont at a rate.
std::string MusicCacheName(uint64_t pieceHash, uint64_t fontHash, int rate);

// The Vorbis encoder's quality (-0.1..1): about 190 kbit/s for the game's pieces. A lossless
// entry (FLAC) of the two passes would take about 110 kB a second, twice the whole cache's room.
inline constexpr float kMusicCacheQuality = 0.6f;

inline constexpr int64_t kLoopOverlap = 1024;

// A piece as the synthesizer played it, compressed as it was rendered (Ogg Vorbis, stereo).
struct RenderedPiece {
    std::vector<uint8_t> vorbis;
    int64_t frames = 0;    // all of them
    int64_t length = 0;    // frames up to the piece's last event
    int64_t loopStart = 0; // where the second pass starts
    int64_t loopEnd = 0;   // where the third starts: later passes repeat [loopStart, loopEnd)
    int64_t ending = 0;    // frames of the played-once ending after [0, loopEnd + kLoopOverlap)
};

// Renders the piece as PiecePlayer plays it at `rate`, each way on a fresh synthesizer of
// `settings` (NewMusicSettings) with the whole `soundFont`. False, with `problem`, when the
// synthesizer cannot play it or it does not go round within twice its length and ten seconds.
// Setting `*stop` gives up at once.
bool RenderPiece(fluid_settings_t* settings, const std::string& soundFont, int rate,
                 const std::vector<uint8_t>& midi, const MidiLength& measured, RenderedPiece& out,
                 std::string& problem, const std::atomic<bool>* stop = nullptr);

// The entry's file bytes.
struct EntryKey {
    uint64_t pieceHash = 0;
    uint64_t fontHash = 0;
    int rate = 0;
};
bool EncodeEntry(const RenderedPiece& piece, const EntryKey& key, std::vector<uint8_t>& file,
                 std::string& problem);

// An entry opened for playing: the file mapped (not read into memory of the program's own), its
// header and every byte checked.
class CacheEntry {
  public:
    // nullptr, with `problem`, when the file is missing, damaged or for another key.
    static std::shared_ptr<const CacheEntry> Open(const std::string& path, const EntryKey& key,
                                                  std::string& problem);
    ~CacheEntry();
    CacheEntry(const CacheEntry&) = delete;
    CacheEntry& operator=(const CacheEntry&) = delete;

    int64_t length = 0, loopStart = 0, loopEnd = 0, ending = 0;
    const uint8_t* data = nullptr; // the compressed frames (Ogg Vorbis)
    size_t dataSize = 0;

  private:
    CacheEntry() = default;
    void* map_ = nullptr;
    size_t mapSize_ = 0;
};

// Writes `file` into `folder` as `name`, whole or not at all (a temporary file renamed).
bool WriteEntryFile(const std::string& folder, const std::string& name,
                    const std::vector<uint8_t>& file, std::string& problem);

// Removes every entry and remembered hash from the cache folder; the number of files removed,
// -1 (with `problem`) when the folder cannot be emptied.
int ClearMusicCache(std::string& problem);

// Plays a cached piece as PiecePlayer plays it live: looping or once, the fade on request, the
// seek, the restarts. Decodes as it plays, from the mapped file.
class CachedPiecePlayer {
  public:
    CachedPiecePlayer();
    ~CachedPiecePlayer();
    CachedPiecePlayer(CachedPiecePlayer&&) noexcept;
    CachedPiecePlayer& operator=(CachedPiecePlayer&&) noexcept;

    bool Start(std::shared_ptr<const CacheEntry> entry, bool loop);
    void Stop();
    void BeginFade(int milliseconds, int rate);
    bool Playing() const { return entry_ != nullptr; }
    // Moves the piece to `frame` frames after its start (inside its first pass).
    void Seek(int64_t frame);
    // Frames from the start of the pass that plays.
    int64_t PassPosition() const;
    // As PiecePlayer::Render, at `gain` (the player's music volume).
    int Render(float* out, int frames, float gain = 1.0f);

  private:
    struct Decoder;
    bool Read(float* out, int64_t at, int frames, float gain);

    std::shared_ptr<const CacheEntry> entry_;
    std::unique_ptr<Decoder> decoder_;
    bool loop_ = false;
    bool firstPass_ = true;
    int64_t position_ = 0; // in the piece's time line: [0, loopEnd), or past length when once
    int64_t fadeLeft_ = 0;
    int64_t fadeTotal_ = 0;
    std::vector<float> third_;     // the third pass's start, for going round
    int64_t blend_ = kLoopOverlap; // frames into the fade from it, after going round
};

} // namespace kvsdl
