// The sound library on SDL2_mixer: six wave slots, each on its own mixer channel, and the music
// from one FluidSynth synthesizer that lives for the whole run, rendered into the mixer's music
// stream. The soundfont is opened once, when the output opens; only the sounds the piece uses
// are read from it.
//
// The mixer works in floats: music and waves add up without being cut at full scale, and a
// limiter on the finished mix turns the sum down where it would pass it (output_mix.h).
//
// Neither the game thread nor the mixer's thread waits for the disk: a loader thread opens the
// soundfont and reads the sounds a piece needs (when they are not loaded yet); the game thread
// reads and checks a piece and leaves a request that the mixer's thread takes up before its next
// block, once the piece's sounds are there. Whether the music plays (MTIsPlay) is kept on the
// game thread by the clock, as the pieces play at real speed.
//
// The soundfont is read reduced to the sounds the pieces have asked for (soundfont_subset.h),
// which keeps its preset tables small; a piece asking for a sound none asked for before opens it
// again, reduced to the wider set, and the samples both share come from the synthesizer's cache.
// Every sound once read stays loaded, so a piece played again starts without waiting for them.
//
// The MTSetPlayCount number is accepted and not used: the loop flag alone decides whether the
// piece repeats, and a piece always starts from its beginning at full volume. The mode argument
// of STReadFile is not used either. A piece played once ends at its last MIDI event (with a short
// fade), not after the synthesizer's seconds of reverb.
//
// A piece the music cache holds (music_cache.h) plays from there instead, and then neither the
// soundfont nor the sounds are loaded for it. The pieces it lacks play live while a renderer
// thread of the lowest priority renders them: the piece the game named as the next one first
// (MTPrepare), then those that played live, then every other piece in their folder.
#include "platform/sound.h"
#include "base/errors.h"
#include "base/file_io.h"
#include "music_cache.h"
#include "music_stats.h"
#include "music_synth.h"
#include "output_mix.h"
#include "platform/common/display_settings.h"
#include "platform/common/midi_length.h"
#include "platform/music_prepare.h"
#include "platform/system.h"
#include "sdl_mapping.h"
#include "soundfont_subset.h"
#include "ticks.h"
#include "wave_file.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sched.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

constexpr int kSlots = 6;
constexpr size_t kLargestMidi = 4 << 20; // no piece of ours comes near this

struct Piece {
    std::vector<uint8_t> bytes;
    std::vector<kvsdl::MidiPreset> presets;
    uint32_t milliseconds = 0;
    kvsdl::MidiLength timing; // its tempo map, for seeks
    std::string path;
    uint64_t hash = 0; // of its bytes, for the music cache
    // Its entry of the music cache, when it plays from there; set only before `ready`.
    mutable std::shared_ptr<const kvsdl::CacheEntry> cached;
    mutable std::atomic<bool> ready{false}; // its sounds are loaded (or it plays from the cache)
};

// The music as the game thread last asked for it; the mixer's thread follows it.
struct Request {
    uint64_t serial = 0;                // one more for every start and stop
    std::shared_ptr<const Piece> piece; // nullptr: silence
    bool loop = false;
    uint64_t fadeSerial = 0; // the start that `fadeMs` fades out
    int fadeMs = 0;
    uint64_t seekSerial = 0; // the start that `seekMs` moves on
    uint32_t seekMs = 0;
};

// A piece for the loader, and the request that stopped the music before it.
struct LoadJob {
    std::shared_ptr<const Piece> piece;
    uint64_t stopSerial = 0;
};

// The synthesizer's side, touched by the mixer's thread only once the output is open.
struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int soundFont = -1;
    int rate = 44100;
    int channels = 2;
    std::unique_ptr<kvsdl::PiecePlayer> music;
    kvsdl::CachedPiecePlayer cached;
    bool fromCache = false;             // the piece playing plays from the cache
    float cacheGain = 1.0f;             // the player's music volume, for the cached pieces
    std::shared_ptr<const Piece> piece; // the piece playing, nullptr once it ended
    uint64_t serial = 0;
    uint64_t fadeSerial = 0;
    uint64_t seekSerial = 0;
    bool channelsClear = true; // no channel holds a sound of a stopped piece
    std::vector<float> stereo; // for outputs that are not two-channel
};

struct Audio {
    int state = 0; // 0 not tried, 1 open, -1 no output at all
    std::string failure;
    // The game thread's view of the music.
    std::shared_ptr<const Piece> loaded;
    bool loop = false;
    bool playing = false;
    bool looping = false; // how the playing piece was started
    Uint32 startedAt = 0; // SDL ticks
    bool fading = false;
    Uint32 fadeEndsAt = 0;
    std::array<Mix_Chunk*, kSlots> chunks{};
    // A slot's wave from a place inside it on: a view of the chunk's samples (owns none).
    std::array<Mix_Chunk*, kSlots> tails{};

    // Guards `request`, `pinned` and `latest` only, never held while rendering or loading.
    std::mutex lock;
    Request request;
    std::set<kvsdl::MidiPreset> pinned;  // sounds kept loaded
    std::shared_ptr<const Piece> latest; // the piece last read
    // Every request up to this one has been taken up by the mixer's thread, and a stopped
    // piece's sounds are no longer chosen on any channel.
    std::atomic<uint64_t> served{0};
    // Held by the mixer's thread while it renders and by the loader while it reads one sound;
    // the mixer's thread never waits for it.
    std::mutex synthLock;
    std::atomic<bool> synthReady{false}; // the soundfont was tried (with the first piece)
    Synth synth;

    std::thread loader;
    std::mutex loaderLock;
    std::condition_variable loaderWake;
    std::deque<LoadJob> toLoad;
    bool loaderQuits = false;
    std::vector<std::string> soundFonts; // the player's choice, then the usual places
    int effectsVolume = 100;             // the player's, in percent
    int musicVolume = 100;
    std::atomic<int32_t> soundFontLoads{0};
    // The loader's: the soundfont opened and the sounds it was reduced to (or all of them).
    std::string soundFontPath;
    std::set<kvsdl::MidiPreset> covered;
    bool wholeFont = false;
    std::atomic<int32_t> restarts{0};
    std::atomic<int32_t> peak{0};
    std::atomic<int64_t> frames{0};
    std::atomic<int32_t> mixPeak{0};
    std::atomic<int32_t> tick{0};
    std::atomic<bool> fromCache{false};
    std::optional<kvsdl::OutputLimiter> limiter; // the mixer's thread's, once the output is open

    // The music cache. `entries` (under `lock`) holds the entries opened so far, by piece.
    std::string cacheFolder;
    std::atomic<bool> fontKnown{false}; // `fontHash` and `fontPath` are set
    uint64_t fontHash = 0;
    std::string fontPath;
    std::map<uint64_t, std::shared_ptr<const kvsdl::CacheEntry>> entries;
    std::atomic<bool> cacheTold{false}; // its one line on standard error was written
    std::atomic<bool> rendererQuitting{false};
    std::atomic<bool> rendererDone{false};
    std::thread renderer;
    std::mutex renderLock; // guards the four below
    std::condition_variable renderWake;
    std::deque<std::string> toRender; // paths of pieces, the most wanted first
    std::set<std::string> listed;     // folders whose pieces were put in the queue
    bool rendererQuits = false;
};

// Never destroyed: a renderer thread left behind at exit (see CloseAudioAtExit) may still read it.
Audio& A() {
    static Audio& audio = *new Audio;
    return audio;
}

// --- the mixer's thread ------------------------------------------------------------------

// Stops the piece and lets go of its sounds on every channel, so that the loader can unload
// the soundfont they came from when it opens a wider one (a new piece chooses its own again).
void StopPiece(Synth& s) {
    if (s.music) s.music->Stop();
    s.cached.Stop();
    s.fromCache = false;
    s.piece.reset();
    if (!s.channelsClear && s.synth) {
        for (int channel = 0; channel < 16; ++channel)
            fluid_synth_unset_program(s.synth, channel);
        s.channelsClear = true;
    }
}

void StartPiece(Synth& s, std::shared_ptr<const Piece> piece, bool loop) {
    StopPiece(s);
    if (piece && piece->cached) {
        if (s.cached.Start(piece->cached, loop)) {
            s.fromCache = true;
            s.piece = std::move(piece);
        }
        return;
    }
    if (!piece || s.soundFont < 0 || !s.music) return;
    s.channelsClear = false;
    if (s.music->Start(piece->bytes, piece->presets, piece->milliseconds, loop))
        s.piece = std::move(piece);
}

void BeginFade(Synth& s, int milliseconds) {
    if (s.piece && s.fromCache)
        s.cached.BeginFade(milliseconds, s.rate);
    else if (s.piece)
        s.music->BeginFade(milliseconds);
}

// Fills `out` with `frames` stereo frames of the piece, then silence.
void RenderBlock(Synth& s, float* out, int frames) {
    A().fromCache = s.fromCache;
    if (s.fromCache) {
        A().restarts += s.cached.Render(out, frames, s.cacheGain);
        if (s.piece)
            A().tick = static_cast<int32_t>(kvsdl::MidiTickAt(
                s.piece->timing, static_cast<uint32_t>(s.cached.PassPosition() * 1000 / s.rate)));
        if (!s.cached.Playing()) s.piece.reset();
        return;
    }
    A().restarts += s.music->Render(out, frames);
    if (!s.music->Playing()) s.piece.reset();
    A().tick = s.music->CurrentTick();
}

// Keeps the loudest of `count` samples in `peak`, on the 16-bit scale (full scale 32768).
void RaisePeak(std::atomic<int32_t>& peak, const float* samples, int count) {
    float loudest = 0;
    for (int i = 0; i < count; ++i)
        loudest = std::max(loudest, std::fabs(samples[i]));
    const auto level = static_cast<int32_t>(std::min(loudest, 16.0f) * 32768.0f);
    int32_t seen = peak.load();
    while (level > seen && !peak.compare_exchange_weak(seen, level)) {
    }
}

void SDLCALL MixMusic(void*, Uint8* stream, int bytes) {
    Audio& a = A();
    Synth& s = a.synth;
    const int frames = bytes / static_cast<int>(sizeof(float) * s.channels);
    auto* out = reinterpret_cast<float*>(stream);
    // While the loader reads a sound the music pauses for a block rather than hold up the mixer
    // (and with it every wave the game starts).
    std::unique_lock<std::mutex> synth(a.synthLock, std::try_to_lock);
    if (!synth.owns_lock()) {
        std::fill(out, out + frames * s.channels, 0.0f);
        return;
    }
    Request want;
    {
        std::lock_guard<std::mutex> hold(a.lock);
        want = a.request;
    }
    if (want.serial != s.serial) {
        if (want.piece && !want.piece->ready) {
            // The next piece's sounds are still being read: silence until they are there.
            if (s.piece || !s.channelsClear) StopPiece(s);
            a.served = want.serial - 1;
            std::fill(out, out + frames * s.channels, 0.0f);
            return;
        }
        s.serial = want.serial;
        StartPiece(s, std::move(want.piece), want.loop);
        a.served = s.serial;
    }
    if (want.seekSerial == s.serial && want.seekSerial != s.seekSerial) {
        s.seekSerial = want.seekSerial;
        if (s.piece && s.fromCache)
            s.cached.Seek(static_cast<int64_t>(want.seekMs) * s.rate / 1000);
        else if (s.piece)
            s.music->Seek(static_cast<int>(kvsdl::MidiTickAt(s.piece->timing, want.seekMs)),
                          static_cast<int64_t>(want.seekMs) * s.rate / 1000);
    }
    if (want.fadeSerial == s.serial && want.fadeSerial != s.fadeSerial) {
        s.fadeSerial = want.fadeSerial;
        BeginFade(s, want.fadeMs);
    }
    if (!s.piece) {
        std::fill(out, out + frames * s.channels, 0.0f);
        return;
    }
    float* stereo = out;
    if (s.channels != 2) {
        s.stereo.resize(static_cast<size_t>(frames) * 2);
        stereo = s.stereo.data();
    }
    RenderBlock(s, stereo, frames);
    if (s.channels == 1) {
        for (int i = 0; i < frames; ++i)
            out[i] = (stereo[2 * i] + stereo[2 * i + 1]) / 2;
    } else if (s.channels > 2) {
        for (int i = frames - 1; i >= 0; --i) {
            float* frame = out + static_cast<ptrdiff_t>(i) * s.channels;
            std::fill(frame + 2, frame + s.channels, 0.0f);
            frame[0] = stereo[2 * i];
            frame[1] = stereo[2 * i + 1];
        }
    }
    RaisePeak(a.peak, out, frames * s.channels);
    a.frames += frames;
}

// After the waves are added to the music: the finished mix, limited to full scale.
void SDLCALL LimitMix(void*, Uint8* stream, int bytes) {
    Audio& a = A();
    if (!a.limiter) return;
    const int frames = bytes / static_cast<int>(sizeof(float) * a.synth.channels);
    auto* mix = reinterpret_cast<float*>(stream);
    a.limiter->Process(mix, frames);
    RaisePeak(a.mixPeak, mix, frames * a.synth.channels);
}

// --- opening the output ------------------------------------------------------------------

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Loads one sound and keeps it, letting the mixer's thread render between two sounds.
void Pin(const kvsdl::MidiPreset& p) {
    Audio& a = A();
    {
        std::lock_guard<std::mutex> hold(a.lock);
        if (a.pinned.count(p)) return;
    }
    {
        std::lock_guard<std::mutex> synth(a.synthLock);
        fluid_synth_pin_preset(a.synth.synth, a.synth.soundFont, p.bank, p.program);
    }
    std::lock_guard<std::mutex> hold(a.lock);
    a.pinned.insert(p);
}

// Waits until the mixer's thread has taken up the stop before the job's piece, so that no channel
// still chooses the sounds of the piece before and they are freed here, not on the mixer's thread.
void WaitForTheStop(const LoadJob& job) {
    Audio& a = A();
    // The stop is taken up within a block; a stalled output must not hold up the loader.
    for (int waited = 0; a.served < job.stopSerial && waited < 500; waited += 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The presets of the piece and of the piece last read, each once.
std::vector<kvsdl::MidiPreset> NeededBy(const LoadJob& job) {
    Audio& a = A();
    std::set<kvsdl::MidiPreset> needed(job.piece->presets.begin(), job.piece->presets.end());
    std::lock_guard<std::mutex> hold(a.lock);
    if (a.latest) needed.insert(a.latest->presets.begin(), a.latest->presets.end());
    return {needed.begin(), needed.end()};
}

// Loads the soundfont at `path` reduced to the sounds in `a.covered` (whole when it cannot be
// reduced); its number, or -1.
int LoadSoundFont(const std::string& path) {
    Audio& a = A();
    std::string problem;
    a.wholeFont = !kvsdl::ReduceSoundFont(path, {a.covered.begin(), a.covered.end()}, problem);
    ++a.soundFontLoads;
    std::lock_guard<std::mutex> synth(a.synthLock);
    int font = fluid_synth_sfload(a.synth.synth, path.c_str(), 0);
    if (font < 0 && !a.wholeFont) {
        kvsdl::ReadSoundFontWhole(path);
        a.wholeFont = true;
        font = fluid_synth_sfload(a.synth.synth, path.c_str(), 0);
    }
    return font;
}

// The synthesizer, made with the first piece that plays live (none while every piece plays
// from the music cache). Without it the music is silent but keeps its timing.
void MakeSynth() {
    Audio& a = A();
    Synth& s = a.synth;
    std::lock_guard<std::mutex> synth(a.synthLock);
    if (s.settings) return;
    s.settings = kvsdl::NewMusicSettings(s.rate);
    if (!s.settings) return;
    s.synth = new_fluid_synth(s.settings);
    if (!s.synth) return;
    kvsdl::AddReducingLoader(s.synth, s.settings);
    s.music = std::make_unique<kvsdl::PiecePlayer>(s.synth, s.rate);
    // The player's music volume on top of the levelled pieces.
    fluid_synth_set_gain(s.synth, static_cast<float>(kvsdl::kMusicGain * a.musicVolume / 100.0));
}

// The first piece opens the soundfont: the player's choice, else the usual places.
void OpenSoundFont(const LoadJob& job) {
    Audio& a = A();
    Synth& s = a.synth;
    MakeSynth();
    if (!s.synth) {
        std::fprintf(stderr,
                     "KORVANTH: the music synthesizer cannot be made; the music is silent.\n");
        std::lock_guard<std::mutex> hold(a.lock);
        a.synthReady = true;
        return;
    }
    for (const kvsdl::MidiPreset& p : NeededBy(job))
        a.covered.insert(p);
    bool chosenRefused = false;
    for (const std::string& path : a.soundFonts) {
        if (!FileExists(path)) continue;
        const int font = LoadSoundFont(path);
        std::lock_guard<std::mutex> synth(a.synthLock);
        s.soundFont = font;
        if (font >= 0) {
            a.soundFontPath = path;
            break;
        }
        if (&path == &a.soundFonts.front()) chosenRefused = true;
    }
    if (s.soundFont < 0)
        std::fprintf(stderr,
                     "KORVANTH: no General MIDI soundfont could be read (tried %s); the "
                     "music is silent.\n",
                     fileio::ForLine(a.soundFonts.front()).c_str());
    else if (chosenRefused)
        std::fprintf(stderr,
                     "KORVANTH: %s is not a soundfont that can be read; the music plays with "
                     "%s.\n",
                     fileio::ForLine(a.soundFonts.front()).c_str(),
                     fileio::ForLine(a.soundFontPath).c_str());
    std::lock_guard<std::mutex> hold(a.lock);
    a.synthReady = true;
}

// A piece with sounds the reduced soundfont lacks: the soundfont opens again, reduced to every
// sound asked for so far, and takes the place of the one before once the sounds still wanted
// are loaded from it and the piece before has stopped (the samples both share come from the
// synthesizer's sample cache, not from the disk).
void WidenSoundFont(const LoadJob& job) {
    Audio& a = A();
    Synth& s = a.synth;
    const std::vector<kvsdl::MidiPreset> needed = NeededBy(job);
    const size_t before = a.covered.size();
    a.covered.insert(needed.begin(), needed.end());
    if (a.wholeFont || a.covered.size() == before) return;
    const int font = LoadSoundFont(a.soundFontPath);
    if (font < 0) return; // the sounds it lacks fall back to others, as in any soundfont
    // Every sound read so far stays loaded, as with the whole soundfont: a piece played again
    // starts at once instead of waiting for its samples.
    for (const kvsdl::MidiPreset& p : a.covered) {
        std::lock_guard<std::mutex> synth(a.synthLock);
        fluid_synth_pin_preset(s.synth, font, p.bank, p.program);
    }
    WaitForTheStop(job);
    std::set<kvsdl::MidiPreset> pinned;
    {
        std::lock_guard<std::mutex> hold(a.lock);
        pinned.swap(a.pinned);
        a.pinned = a.covered;
    }
    {
        std::lock_guard<std::mutex> synth(a.synthLock);
        for (const kvsdl::MidiPreset& p : pinned)
            fluid_synth_unpin_preset(s.synth, s.soundFont, p.bank, p.program);
        fluid_synth_sfunload(s.synth, s.soundFont, 0);
        s.soundFont = font;
    }
#ifdef __GLIBC__
    malloc_trim(0); // the tables and samples of the soundfont before
#endif
}

// --- the music cache ---------------------------------------------------------------------

// The cache's one line on standard error in a run: the music goes on live whatever it says.
void TellCache(const std::string& what) {
    if (!A().cacheTold.exchange(true))
        std::fprintf(stderr, "KORVANTH: music cache: %s; the music plays live.\n", what.c_str());
}

// Learns the soundfont the live synthesizer opens and the hash of its contents; without
// `mayRead` only from the hash the cache folder remembers (reading the whole file is the
// renderer's). True once they are known.
bool KnowSoundFont(bool mayRead) {
    Audio& a = A();
    if (a.fontKnown) return true;
    std::string path;
    for (const std::string& font : a.soundFonts)
        if (!font.empty() && FileExists(font)) {
            path = font;
            break;
        }
    if (path.empty()) return false;
    // Hashed without a lock held: the loader must never wait for the renderer's reading.
    uint64_t hash = 0;
    std::string problem;
    if (!kvsdl::SoundFontHash(a.cacheFolder, path, hash, problem, mayRead, &a.rendererQuitting)) {
        if (mayRead && !a.rendererQuitting) TellCache(problem);
        return false;
    }
    // The first to know writes it down; the other finds it known at its next call.
    static std::atomic<bool> writing{false};
    if (writing.exchange(true)) return a.fontKnown;
    a.fontHash = hash;
    a.fontPath = path;
    a.fontKnown = true;
    return true;
}

kvsdl::EntryKey KeyOf(const Piece& piece) {
    return {piece.hash, A().fontHash, A().synth.rate};
}

std::string EntryPath(const Piece& piece) {
    return A().cacheFolder + "/" + kvsdl::MusicCacheName(piece.hash, A().fontHash, A().synth.rate);
}

// Asks the renderer for the piece at `path`: first, or after those asked for before. Only the
// renderer itself waits for the queue: the renderer runs at the lowest priority and may be held
// off the processor for long while it has the queue, so the others give the request up then (the
// renderer comes to every piece of the folder anyway).
void QueueRender(const std::string& path, bool first, bool mayWait = false) {
    Audio& a = A();
    {
        std::unique_lock<std::mutex> hold(a.renderLock, std::defer_lock);
        if (mayWait)
            hold.lock();
        else if (!hold.try_lock())
            return;
        auto& queue = a.toRender;
        const auto it = std::find(queue.begin(), queue.end(), path);
        if (first) {
            if (it != queue.end()) queue.erase(it);
            queue.push_front(path);
        } else if (it == queue.end()) {
            queue.push_back(path);
        }
    }
    a.renderWake.notify_one();
}

// The piece's entry when the cache holds a sound one. A damaged entry is removed and rendered
// again; a missing one is asked for.
std::shared_ptr<const kvsdl::CacheEntry> OpenCached(const Piece& piece) {
    Audio& a = A();
    if (a.cacheFolder.empty() || !KnowSoundFont(false)) return nullptr;
    {
        std::lock_guard<std::mutex> hold(a.lock);
        const auto known = a.entries.find(piece.hash);
        if (known != a.entries.end()) return known->second;
    }
    const std::string path = EntryPath(piece);
    if (!FileExists(path)) return nullptr;
    std::string problem;
    std::shared_ptr<const kvsdl::CacheEntry> entry =
        kvsdl::CacheEntry::Open(path, KeyOf(piece), problem);
    if (!entry) {
        TellCache(path + " cannot be played (" + problem + "), it is rendered again");
        std::remove(path.c_str());
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(a.lock);
    a.entries[piece.hash] = entry;
    return entry;
}

// The pieces beside `path`, each once, for the renderer to go on with.
void ListFolder(const std::string& path, std::set<std::string>& listed) {
    namespace fs = std::filesystem;
    const std::string folder = fs::path(path).parent_path().string();
    if (!listed.insert(folder).second) return;
    std::vector<std::string> pieces;
    std::error_code ec;
    for (const fs::directory_entry& item : fs::directory_iterator(folder, ec)) {
        std::string ext = item.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext == ".mid" && item.is_regular_file(ec)) pieces.push_back(item.path().string());
    }
    std::sort(pieces.begin(), pieces.end());
    for (const std::string& piece : pieces)
        QueueRender(piece, false, true);
}

// Renders the piece at `path` into the cache unless it holds it; false when the cache folder
// cannot take it (nothing more is rendered then).
bool RenderOne(const std::string& path, fluid_settings_t*& settings) {
    Audio& a = A();
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (!in.eof() && !in.good()) return true;
    if (bytes.size() > kLargestMidi) return true;
    Piece piece;
    piece.hash = kvsdl::HashBytes(bytes.data(), bytes.size());
    if (FileExists(EntryPath(piece))) return true;
    const kvsdl::MidiLength measured = kvsdl::MeasureMidi(bytes);
    if (!measured.valid) return true; // the game reports it when it plays it
    if (!settings) settings = kvsdl::NewMusicSettings(a.synth.rate);
    if (!settings) return false;
    kvsdl::RenderedPiece rendered;
    std::vector<uint8_t> file;
    std::string problem;
    if (!kvsdl::RenderPiece(settings, a.fontPath, a.synth.rate, bytes, measured, rendered, problem,
                            &a.rendererQuitting) ||
        !kvsdl::EncodeEntry(rendered, KeyOf(piece), file, problem)) {
        if (!a.rendererQuitting) TellCache(path + " cannot be rendered (" + problem + ")");
        return true;
    }
    rendered = {};
    const std::string name = kvsdl::MusicCacheName(piece.hash, a.fontHash, a.synth.rate);
    if (!kvsdl::WriteEntryFile(a.cacheFolder, name, file, problem)) {
        TellCache("the folder cannot keep the music (" + problem + ")");
        return false;
    }
    return true;
}

// Removes the temporary files of entries whose writer has ended without finishing them.
void RemoveLeftParts(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const fs::directory_entry& item : fs::directory_iterator(folder, ec)) {
        const std::string name = item.path().filename().string();
        const size_t part = name.rfind(".kvm.part");
        if (part == std::string::npos) continue;
        const long writer = std::strtol(name.c_str() + part + 9, nullptr, 10);
        if (writer > 0 && kill(static_cast<pid_t>(writer), 0) != 0 && errno == ESRCH)
            fs::remove(item.path(), ec);
    }
}

// The renderer thread: at the lowest priority, so it runs only on time no other thread of the
// machine wants, it renders the pieces it is asked for, then the others of their folders.
void RenderMissing() {
    Audio& a = A();
    sched_param none{};
    if (sched_setscheduler(0, SCHED_IDLE, &none) != 0) setpriority(PRIO_PROCESS, 0, 19);
    RemoveLeftParts(a.cacheFolder);
    fluid_settings_t* settings = nullptr;
    std::set<std::string> done, listed;
    bool usable = true;
    for (;;) {
        std::string path;
        bool idle = false;
        {
            std::lock_guard<std::mutex> hold(a.renderLock);
            idle = a.toRender.empty();
        }
        if (idle && settings) {
            // Nothing more to do for now: what the rendering held goes.
            delete_fluid_settings(settings);
            settings = nullptr;
#ifdef __GLIBC__
            malloc_trim(0);
#endif
        }
        {
            std::unique_lock<std::mutex> hold(a.renderLock);
            a.renderWake.wait(hold, [&] { return a.rendererQuits || !a.toRender.empty(); });
            if (a.rendererQuits) break;
            path = std::move(a.toRender.front());
            a.toRender.pop_front();
        }
        if (!usable || !KnowSoundFont(true)) continue;
        if (!done.insert(path).second) continue;
        ListFolder(path, listed);
        usable = RenderOne(path, settings);
    }
    if (settings) delete_fluid_settings(settings);
    a.rendererDone = true;
}

// The loader thread: opens the soundfont with the first piece, then reads the sounds of each
// piece it is handed.
void LoadSounds() {
    Audio& a = A();
    Synth& s = a.synth;
    for (;;) {
        LoadJob job;
        {
            std::unique_lock<std::mutex> hold(a.loaderLock);
            a.loaderWake.wait(hold, [&] { return a.loaderQuits || !a.toLoad.empty(); });
            if (a.loaderQuits) return;
            job = std::move(a.toLoad.front());
            a.toLoad.pop_front();
        }
        {
            // A piece read before the last one can no longer start: nothing to load for it.
            std::lock_guard<std::mutex> hold(a.lock);
            if (job.piece != a.latest) {
                job.piece->ready = true;
                continue;
            }
        }
        if (!job.piece->ready) {
            if (std::shared_ptr<const kvsdl::CacheEntry> entry = OpenCached(*job.piece)) {
                job.piece->cached = std::move(entry);
                job.piece->ready = true;
                QueueRender(job.piece->path, false); // the other pieces of its folder
                continue;
            }
        }
        // After the piece the game said comes next (MTPrepare): this one plays already.
        if (!a.cacheFolder.empty()) QueueRender(job.piece->path, false);
        if (!a.synthReady) OpenSoundFont(job);
        if (s.soundFont >= 0) {
            WidenSoundFont(job);
            for (const kvsdl::MidiPreset& p : job.piece->presets)
                Pin(p);
        }
        job.piece->ready = true;
    }
}

// The synthesizer, made once the mixer's format is known; its soundfont opens on the loader
// thread with the first piece, reduced to the sounds asked for. Without a soundfont the music is
// silent but keeps its timing, so the game runs the same.
void OpenSynth() {
    Audio& a = A();
    Synth& s = a.synth;
    int frequency = kvsdl::kMusicRate, channels = 2;
    Uint16 format = AUDIO_F32SYS;
    Mix_QuerySpec(&frequency, &format, &channels);
    s.rate = frequency;
    s.channels = std::max(channels, 1);
    // The mixer keeps the sample format it was opened with (SDL converts for the device).
    if (format != AUDIO_F32SYS) return;
    a.limiter.emplace(frequency, s.channels);
    Mix_SetPostMix(LimitMix, nullptr);
    // The synthesizer's own messages (a refused soundfont's among them) would only repeat what is
    // reported here, in the game's own words.
    fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    const kvsdl::DisplaySettings player = kvsdl::LoadDisplaySettings(kvsdl::DisplaySettingsPath());
    a.musicVolume = player.musicVolume;
    a.effectsVolume = player.effectsVolume;
    s.cacheGain = static_cast<float>(player.musicVolume / 100.0);
    a.cacheFolder = kvsdl::MusicCacheFolder();
    a.soundFonts = {player.soundFont};
    a.soundFonts.insert(a.soundFonts.end(), std::begin(kvsdl::kFallbackSoundFonts),
                        std::end(kvsdl::kFallbackSoundFonts));
    a.loader = std::thread(LoadSounds);
    if (!a.cacheFolder.empty()) a.renderer = std::thread(RenderMissing);
    Mix_HookMusic(MixMusic, nullptr);
}

// Stops the mixer's thread before the libraries it calls into are torn down.
void CloseAudioAtExit() {
    Audio& a = A();
    Mix_HookMusic(nullptr, nullptr);
    Mix_SetPostMix(nullptr, nullptr);
    if (a.loader.joinable()) {
        {
            std::lock_guard<std::mutex> hold(a.loaderLock);
            a.loaderQuits = true;
        }
        a.loaderWake.notify_one();
        a.loader.join();
    }
    if (a.renderer.joinable()) {
        a.rendererQuitting = true;
        {
            std::lock_guard<std::mutex> hold(a.renderLock);
            a.rendererQuits = true;
        }
        a.renderWake.notify_one();
        // The renderer runs at the lowest priority, and a busy machine may keep it off the
        // processor for long: leaving the game waits a moment for it, not longer. A piece it
        // was writing stays a temporary file, which a later run removes.
        for (int waited = 0; !a.rendererDone && waited < 500; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (a.rendererDone)
            a.renderer.join();
        else
            a.renderer.detach();
    }
    Mix_CloseAudio();
    Synth& s = a.synth;
    s.music.reset();
    if (s.synth) delete_fluid_synth(s.synth);
    if (s.settings) delete_fluid_settings(s.settings);
    s = Synth{};
}

bool OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(kvsdl::kMusicRate, AUDIO_F32SYS, 2, 1024) == 0) return true;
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
        if (stat("/dev/snd", &snd) == 0 || std::getenv("SDL_AUDIODRIVER")) {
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
            OpenSynth();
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

[[noreturn]] void FailLoad(const std::string& path, const std::string& reason) {
    if (!FileExists(path))
        throw KvError(kErrFileNotFound, ErrorDescription(kErrFileNotFound) + ": " + path);
    throw KvError(kErrPathFileAccess,
                  ErrorDescription(kErrPathFileAccess) + ": " + path + " (" + reason + ")");
}

std::shared_ptr<Piece> ReadPiece(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) FailLoad(path, "cannot be opened");
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > kLargestMidi)
        FailLoad(path, "not a playable MIDI file: too large");
    auto piece = std::make_shared<Piece>();
    piece->bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(piece->bytes.data()), size))
        FailLoad(path, "cannot be read");
    kvsdl::MidiLength measured = kvsdl::MeasureMidi(piece->bytes);
    if (!measured.valid) FailLoad(path, "not a playable MIDI file: " + measured.problem);
    piece->milliseconds = measured.milliseconds;
    piece->path = path;
    piece->hash = kvsdl::HashBytes(piece->bytes.data(), piece->bytes.size());
    piece->presets = std::move(measured.presets);
    piece->timing = std::move(measured);
    return piece;
}

// Makes sure the piece's sounds are loaded before it plays: at once when they all are already,
// else by the loader thread, which also lets go of the sounds of earlier pieces. `stopSerial` is
// the request that stopped the music before it.
void PrepareSounds(const std::shared_ptr<const Piece>& piece, uint64_t stopSerial) {
    Audio& a = A();
    {
        std::lock_guard<std::mutex> hold(a.lock);
        a.latest = piece;
        // A piece opened from the cache before starts at once, as it is.
        const auto known = a.entries.find(piece->hash);
        if (known != a.entries.end()) {
            piece->cached = known->second;
            piece->ready = true;
            return;
        }
        bool all = a.synthReady;
        for (const kvsdl::MidiPreset& p : piece->presets)
            all = all && a.pinned.count(p) > 0;
        if (all) piece->ready = true;
    }
    {
        std::lock_guard<std::mutex> hold(a.loaderLock);
        a.toLoad.push_back({piece, stopSerial});
    }
    a.loaderWake.notify_one();
}

// Hands the mixer's thread a new start (a piece) or a stop (nullptr); returns its serial.
uint64_t RequestPiece(std::shared_ptr<const Piece> piece, bool loop) {
    Audio& a = A();
    std::lock_guard<std::mutex> hold(a.lock);
    ++a.request.serial;
    a.request.piece = std::move(piece);
    a.request.loop = loop;
    return a.request.serial;
}

Mix_Chunk** Slot(int32_t slot) {
    if (slot < 1 || slot > kSlots) return nullptr;
    return &A().chunks[static_cast<size_t>(slot - 1)];
}

// Bytes of one sample frame of the open mixer; 0 while it is closed.
uint32_t FrameBytes() {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0) return 0;
    return static_cast<uint32_t>(SDL_AUDIO_BITSIZE(format) / 8 * std::max(channels, 1));
}

// Frees the slot's view; its channel must no longer play it.
void DropTail(int32_t slot) {
    Mix_Chunk*& tail = A().tails[static_cast<size_t>(slot - 1)];
    if (tail) Mix_FreeChunk(tail); // a quick-loaded chunk frees no samples
    tail = nullptr;
}

} // namespace

namespace kvsdl {

MusicStats TakeMusicStats() {
    Audio& a = A();
    MusicStats stats;
    stats.soundFontLoads = a.soundFontLoads.load();
    stats.restarts = a.restarts.load();
    stats.peak = a.peak.exchange(0);
    stats.frames = a.frames.load();
    stats.mixPeak = a.mixPeak.exchange(0);
    stats.tick = a.tick.load();
    stats.fromCache = a.fromCache.load();
    {
        std::lock_guard<std::mutex> hold(a.lock);
        stats.soundsLoaded = static_cast<int32_t>(a.pinned.size());
    }
    return stats;
}

} // namespace kvsdl

void MTReadFile(const std::string& path) {
    RequireAudio();
    Audio& a = A();
    if (!FileExists(path)) FailLoad(path, {});
    std::shared_ptr<Piece> piece = ReadPiece(path);
    // Loading a piece ends the one that plays.
    a.playing = false;
    a.fading = false;
    const uint64_t stop = RequestPiece(nullptr, false);
    PrepareSounds(piece, stop);
    a.loaded = std::move(piece);
}

void MTPrepare(const std::string& path) {
    Audio& a = A();
    if (a.state != 1 || !a.renderer.joinable()) return;
    QueueRender(path, true);
}

void MTSetLoop(int32_t loop) {
    A().loop = loop != 0;
}

void MTSetPlayCount(int32_t) {
    Audio& a = A();
    if (!EnsureAudio() || !a.loaded) return;
    a.playing = true;
    a.looping = a.loop;
    a.fading = false;
    a.startedAt = kvsdl::Ticks();
    RequestPiece(a.loaded, a.loop);
}

int32_t MTIsPlay() {
    Audio& a = A();
    if (a.state != 1 || !a.playing) return 0;
    const Uint32 now = kvsdl::Ticks();
    if (a.fading && static_cast<int32_t>(now - a.fadeEndsAt) >= 0) a.playing = false;
    // The mixer's thread fades a piece played once out at its end by itself.
    if (!a.looping && now - a.startedAt >= a.loaded->milliseconds) a.playing = false;
    return a.playing ? 1 : 0;
}

void MTStop() {
    Audio& a = A();
    if (a.state != 1) return;
    a.playing = false;
    a.fading = false;
    RequestPiece(nullptr, false);
}

void MTSeek(uint32_t milliseconds) {
    Audio& a = A();
    if (MTIsPlay() != 1 || !a.loaded) return;
    const uint32_t length = a.loaded->milliseconds;
    if (!a.looping && milliseconds >= length) {
        MTStop();
        return;
    }
    const uint32_t at = a.looping && length > 0 ? milliseconds % length : milliseconds;
    a.startedAt = kvsdl::Ticks() - milliseconds;
    std::lock_guard<std::mutex> hold(a.lock);
    a.request.seekSerial = a.request.serial;
    a.request.seekMs = at;
}

void MTFadeOut(int32_t milliseconds) {
    Audio& a = A();
    if (MTIsPlay() != 1) return;
    if (milliseconds <= 0) {
        MTStop();
        return;
    }
    if (a.fading) return; // a running fade keeps its pace
    a.fading = true;
    a.fadeEndsAt = kvsdl::Ticks() + static_cast<Uint32>(milliseconds);
    std::lock_guard<std::mutex> hold(a.lock);
    a.request.fadeSerial = a.request.serial;
    a.request.fadeMs = milliseconds;
}

void STInit(int32_t, int32_t) {
    RequireAudio();
}

void STReadFile(int32_t slot, const std::string& path, int32_t) {
    Mix_Chunk** chunk = Slot(slot);
    if (!chunk) throw KvError(5, "Invalid sound slot " + std::to_string(slot));
    RequireAudio();
    if (!FileExists(path)) FailLoad(path, {});
    std::string problem;
    const std::vector<uint8_t> bytes = kvsdl::ReadWaveFile(path, problem);
    Mix_Chunk* loaded = problem.empty() ? kvsdl::DecodeWave(bytes, problem) : nullptr;
    if (!loaded) FailLoad(path, problem);
    // The player's effects volume on top of the waves' level beside the music.
    Mix_VolumeChunk(loaded, kvsdl::kWaveChunkVolume * A().effectsVolume / 100);
    Mix_HaltChannel(slot - 1);
    DropTail(slot);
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

uint32_t STLength(int32_t slot) {
    Mix_Chunk** chunk = Slot(slot);
    const uint32_t frameBytes = FrameBytes();
    if (!chunk || !*chunk || frameBytes == 0) return 0;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    if (frequency <= 0) return 0;
    return static_cast<uint32_t>(uint64_t{(*chunk)->alen} / frameBytes * 1000 /
                                 static_cast<uint64_t>(frequency));
}

void STPlayFrom(int32_t slot, uint32_t milliseconds) {
    Mix_Chunk** chunk = Slot(slot);
    if (!chunk || !*chunk || A().state != 1) return;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    const uint64_t frameBytes = FrameBytes();
    const uint64_t skip =
        uint64_t{milliseconds} * static_cast<uint64_t>(std::max(frequency, 0)) / 1000 * frameBytes;
    if (frameBytes == 0 || skip >= (*chunk)->alen) return;
    // The channel lets go of the old view before it goes.
    Mix_HaltChannel(slot - 1);
    DropTail(slot);
    Mix_Chunk* tail =
        Mix_QuickLoad_RAW((*chunk)->abuf + skip, (*chunk)->alen - static_cast<Uint32>(skip));
    if (!tail) return;
    tail->volume = (*chunk)->volume;
    A().tails[static_cast<size_t>(slot - 1)] = tail;
    Mix_PlayChannel(slot - 1, tail, 0);
}
