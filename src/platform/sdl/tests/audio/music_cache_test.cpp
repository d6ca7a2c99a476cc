// The music cache: a piece played from its entry sounds as the live synthesizer plays it (within
// the lossy coding's error, at the same loudness), across loop points, through fades and after a
// seek; damaged entries are refused; and the real sound library keeps the music playing, live,
// when the cache cannot help, with one line on standard error at most.
#include "../midi_bytes.h"
#include "music_cache.h"
#include "music_stats.h"
#include "music_synth.h"
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace midibytes;

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr int kRate = 44100;
constexpr int kChunk = 1024; // frames a call, as the mixer asks for them

// The lossy coding's error: the difference from the live synthesizer lies this far under the
// music (signal-to-error ratio), and the loudness of the two differs by at most this.
constexpr double kLeastSnrDb = 20.0;
constexpr double kMostLoudnessDb = 0.1;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds" // falsely, about a copy in the byte helpers
// Three seconds at 120 a minute: a strings chord under a piano line, with reverb and chorus, the
// last note held to the end so its release and the reverb sound over the next pass's start.
Bytes Tune() {
    Bytes chord = Program(1, 48);
    for (uint8_t channel : {0, 1})
        for (const auto& [controller, value] : {std::pair<uint8_t, uint8_t>{91, 110}, {93, 80}}) {
            Append(chord, Vlq(0));
            Append(chord, {static_cast<uint8_t>(0xB0 | channel), controller, value});
        }
    Append(chord, NoteOn(1, 0, 2880, 48));
    Append(chord, EndOfTrack());
    Bytes melody = Program(0, 0);
    const uint8_t keys[] = {60, 64, 67, 72, 67, 64};
    for (uint8_t key : keys)
        Append(melody, NoteOn(0, 0, 480, key));
    Append(melody, EndOfTrack());
    return File(1, 480, {Track(chord), Track(melody)});
}
#pragma GCC diagnostic pop

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

fs::path TempFolder(const std::string& what) {
    const fs::path dir =
        fs::temp_directory_path() / ("kv" + what + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    return dir;
}

// What a playing does on its way: a seek before the first block, a fade from a frame on.
struct Course {
    bool loop = true;
    int64_t seekMs = -1;
    int64_t fadeAt = -1; // frame (a multiple of kChunk)
    int fadeMs = 0;
    int64_t frames = 0;
};

// Renders the course with `render(out, frames)` in the mixer's chunks.
template <class Player, class Fade>
std::vector<float> Play(Player& player, const Course& course, Fade fade) {
    std::vector<float> out(2 * static_cast<size_t>(course.frames));
    for (int64_t at = 0; at < course.frames; at += kChunk) {
        if (at == course.fadeAt) fade();
        const int n = static_cast<int>(std::min<int64_t>(kChunk, course.frames - at));
        player.Render(out.data() + 2 * at, n);
    }
    return out;
}

struct Comparison {
    double snrDb = 0;
    double loudnessDb = 0; // cached minus live
    int64_t endsApart = 0; // frames between the last sounding frames of the two
};

int64_t LastSound(const std::vector<float>& s) {
    for (int64_t i = static_cast<int64_t>(s.size()) - 1; i >= 0; --i)
        if (s[static_cast<size_t>(i)] != 0.0f) return i / 2;
    return -1;
}

Comparison Compare(const std::vector<float>& live, const std::vector<float>& cached) {
    double signal = 0, error = 0, c2 = 0;
    for (size_t i = 0; i < live.size(); ++i) {
        signal += double{live[i]} * live[i];
        c2 += double{cached[i]} * cached[i];
        error += double{cached[i] - live[i]} * (cached[i] - live[i]);
    }
    Comparison result;
    result.snrDb = 10 * std::log10(signal / std::max(error, 1e-30));
    result.loudnessDb = 10 * std::log10(c2 / std::max(signal, 1e-30));
    result.endsApart = std::abs(LastSound(live) - LastSound(cached));
    return result;
}

class MusicCacheTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!fs::exists(kSoundFont)) return;
        for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        dir_ = TempFolder("musiccache");
        midi_ = Tune();
        measured_ = kvsdl::MeasureMidi(midi_);
        settings_ = kvsdl::NewMusicSettings(kRate);
        kvsdl::RenderedPiece rendered;
        std::string problem;
        ASSERT_TRUE(
            kvsdl::RenderPiece(settings_, kSoundFont, kRate, midi_, measured_, rendered, problem))
            << problem;
        std::vector<uint8_t> file;
        ASSERT_TRUE(kvsdl::EncodeEntry(rendered, key_, file, problem)) << problem;
        ASSERT_TRUE(kvsdl::WriteEntryFile(dir_.string(), "tune.kvm", file, problem)) << problem;
        entryBytes_ = file;
    }
    static void TearDownTestSuite() {
        if (settings_) delete_fluid_settings(settings_);
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    void SetUp() override {
        if (!fs::exists(kSoundFont)) GTEST_SKIP() << "the General MIDI soundfont is not installed";
    }

    // The live synthesizer's course: a fresh one, as the cache renders on.
    static std::vector<float> Live(const Course& course) {
        fluid_synth_t* synth = new_fluid_synth(settings_);
        fluid_synth_sfload(synth, kSoundFont, 1);
        std::vector<float> out;
        {
            kvsdl::PiecePlayer player(synth, kRate);
            player.Start(midi_, measured_.presets, measured_.milliseconds, course.loop);
            if (course.seekMs >= 0) {
                // The synthesizer's player takes a seek once it plays: as the game, one block on.
                std::vector<float> first(2 * kChunk);
                player.Render(first.data(), kChunk);
                player.Seek(static_cast<int>(
                                kvsdl::MidiTickAt(measured_, static_cast<uint32_t>(course.seekMs))),
                            course.seekMs * kRate / 1000);
            }
            out = Play(player, course, [&] { player.BeginFade(course.fadeMs); });
        }
        delete_fluid_synth(synth);
        return out;
    }

    static std::vector<float> Cached(const Course& course) {
        std::string problem;
        auto entry = kvsdl::CacheEntry::Open((dir_ / "tune.kvm").string(), key_, problem);
        EXPECT_TRUE(entry) << problem;
        kvsdl::CachedPiecePlayer player;
        EXPECT_TRUE(player.Start(entry, course.loop));
        if (course.seekMs >= 0) player.Seek(course.seekMs * kRate / 1000);
        return Play(player, course, [&] { player.BeginFade(course.fadeMs, kRate); });
    }

    static inline fs::path dir_;
    static inline std::vector<uint8_t> midi_, entryBytes_;
    static inline kvsdl::MidiLength measured_;
    static inline fluid_settings_t* settings_ = nullptr;
    static inline const kvsdl::EntryKey key_{0x1234, 0x5678, kRate};
};

TEST_F(MusicCacheTest, APieceFromTheCacheSoundsAsTheLiveSynthesizerPlaysIt) {
    const int64_t pass = int64_t{measured_.milliseconds} * kRate / 1000;
    struct Case {
        const char* what;
        Course course;
    };
    const Case cases[] = {
        {"looping, across the loop point", {true, -1, -1, 0, 2 * pass}},
        {"played once, to the fade at its end", {false, -1, -1, 0, pass + kRate / 2}},
        {"a fade across the loop point", {true, -1, pass - 20 * kChunk, 1000, pass + kRate}},
        {"a fade while played once", {false, -1, 30 * kChunk, 500, pass}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> live = Live(c.course);
        const Comparison cmp = Compare(live, Cached(c.course));
        EXPECT_GE(cmp.snrDb, kLeastSnrDb);
        EXPECT_LE(std::fabs(cmp.loudnessDb), kMostLoudnessDb);
        EXPECT_LE(cmp.endsApart, 2) << "the two end at different places";
    }
}

// Every later pass repeats the second: the synthesizer itself is not the same from one pass to
// the next (its chorus runs on, and a pass may start a block early or late), so the third is
// compared by its loudness, and the cached one must go round without a click.
TEST_F(MusicCacheTest, LaterPassesRepeatTheSecondWithoutAClick) {
    std::string problem;
    const auto entry = kvsdl::CacheEntry::Open((dir_ / "tune.kvm").string(), key_, problem);
    ASSERT_TRUE(entry) << problem;
    const int64_t wrap = entry->loopEnd, second = kRate / 2;
    const Course course{true, -1, -1, 0, wrap + 4 * second};
    const std::vector<float> live = Live(course), cached = Cached(course);
    const auto part = [](const std::vector<float>& s, int64_t from, int64_t frames) {
        return std::vector<float>(s.begin() + 2 * from, s.begin() + 2 * (from + frames));
    };
    const Comparison after = Compare(part(live, wrap, 4 * second), part(cached, wrap, 4 * second));
    EXPECT_LE(std::fabs(after.loudnessDb), 0.5);
    // The largest step from one sample to the next where the cache goes round, against the
    // largest the live synthesizer makes in the half seconds either side.
    const auto largestStep = [](const std::vector<float>& s, int64_t from, int64_t to) {
        float most = 0;
        for (int64_t i = std::max<int64_t>(from, 1); i < to; ++i)
            for (int c = 0; c < 2; ++c)
                most = std::max(most, std::fabs(s[2 * i + c] - s[2 * (i - 1) + c]));
        return most;
    };
    EXPECT_LE(largestStep(cached, wrap - 2, wrap + 2),
              largestStep(live, wrap - second, wrap + second));
}

TEST_F(MusicCacheTest, ASeekLandsOnTheSameSamplesEitherWay) {
    // The place of a seek, then a second of the piece from there: the cached one plays the very
    // samples the uninterrupted synthesizer plays there, and the live seek lands on them too
    // (it starts no note that sounded before the place, so only the onsets are compared).
    const int64_t seekMs = 1250, frames = kRate;
    Course whole{true, -1, -1, 0, seekMs * kRate / 1000 + frames};
    const std::vector<float> uninterrupted = Live(whole);
    const std::vector<float> there(uninterrupted.end() - 2 * frames, uninterrupted.end());
    const Comparison cmp = Compare(there, Cached({true, seekMs, -1, 0, frames}));
    EXPECT_GE(cmp.snrDb, kLeastSnrDb);

    // The live seek lands there too, a block later (the synthesizer's player takes a seek as
    // it plays on): without that block, the envelopes of the two line up (ten-millisecond
    // windows; the live seek leaves out the notes that sounded before the place).
    const std::vector<float> live = Live({true, seekMs, -1, 0, frames});
    const auto envelope = [](const std::vector<float>& s, int64_t from) {
        std::vector<double> e;
        for (int64_t w = from; w + 441 <= static_cast<int64_t>(s.size() / 2); w += 441) {
            double sum = 0;
            for (int64_t i = w; i < w + 441; ++i)
                sum += std::fabs(s[2 * i]) + std::fabs(s[2 * i + 1]);
            e.push_back(sum);
        }
        return e;
    };
    const std::vector<double> a = envelope(live, kChunk), b = envelope(there, 0);
    int bestLag = 0;
    double best = -1e300;
    for (int lag = -20; lag <= 20; ++lag) {
        double sum = 0;
        for (int i = 20; i + 20 < static_cast<int>(a.size()); ++i) {
            const int j = i + lag;
            sum += (a[static_cast<size_t>(i)] - a[static_cast<size_t>(i) - 1]) *
                   (b[static_cast<size_t>(j)] - b[static_cast<size_t>(j) - 1]);
        }
        if (sum > best) best = sum, bestLag = lag;
    }
    EXPECT_LE(std::abs(bestLag), 1) << "the live seek landed " << bestLag * 10 << " ms away";
}

// The sound library asks for a few milliseconds or many at a time: the samples are the same,
// across the loop point and after a seek back.
TEST_F(MusicCacheTest, TheSamplesDoNotDependOnHowManyAreAskedForAtOnce) {
    std::string problem;
    const auto entry = kvsdl::CacheEntry::Open((dir_ / "tune.kvm").string(), key_, problem);
    ASSERT_TRUE(entry) << problem;
    const int64_t total = entry->loopEnd + 2 * kRate;
    const auto play = [&](int64_t chunk, bool seekBack) {
        kvsdl::CachedPiecePlayer player;
        EXPECT_TRUE(player.Start(entry, true));
        player.Seek(kRate / 4);
        std::vector<float> out(static_cast<size_t>(2 * total));
        for (int64_t done = 0; done < total;) {
            const int n = static_cast<int>(std::min(chunk, total - done));
            player.Render(out.data() + 2 * done, n);
            if (seekBack && done < kRate / 2 && done + n >= kRate / 2) {
                // Back by more than a decoded stretch, and on from there again.
                done -= 10000;
                player.Seek(kRate / 4 + done);
                seekBack = false;
                continue;
            }
            done += n;
        }
        return out;
    };
    const std::vector<float> asked = play(kChunk, false);
    for (const int64_t chunk : {int64_t{1}, int64_t{333}, int64_t{8191}, int64_t{8193}, total}) {
        SCOPED_TRACE(chunk);
        EXPECT_TRUE(play(chunk, false) == asked);
    }
    EXPECT_TRUE(play(777, true) == asked) << "a seek back";
}

TEST_F(MusicCacheTest, DamagedOrForeignEntriesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        kvsdl::EntryKey key;
    };
    const size_t middle = entryBytes_.size() / 2;
    const Case cases[] = {
        {"a byte of the music changed", [&](auto& b) { b[middle] ^= 0x10; }, key_},
        {"cut short", [](auto& b) { b.resize(b.size() - 100); }, key_},
        {"only a few bytes", [](auto& b) { b.resize(20); }, key_},
        {"the header's loop point changed", [](auto& b) { b[40] ^= 1; }, key_},
        {"not an entry at all", [](auto& b) { std::fill(b.begin(), b.end(), 'x'); }, key_},
        {"made with another soundfont", [](auto&) {}, {key_.pieceHash, 0x9999, kRate}},
        {"made for another piece", [](auto&) {}, {0x4321, key_.fontHash, kRate}},
        {"made at another rate", [](auto&) {}, {key_.pieceHash, key_.fontHash, 48000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = entryBytes_;
        c.damage(bytes);
        WriteFile(dir_ / "damaged.kvm", bytes);
        std::string problem;
        EXPECT_FALSE(kvsdl::CacheEntry::Open((dir_ / "damaged.kvm").string(), c.key, problem));
        EXPECT_FALSE(problem.empty());
    }
    std::string problem;
    EXPECT_TRUE(kvsdl::CacheEntry::Open((dir_ / "tune.kvm").string(), key_, problem)) << problem;
}

TEST(MusicCacheKeyTest, AChangedSoundFontOrPieceGetsAnEntryOfItsOwn) {
    const fs::path dir = TempFolder("fontkey");
    std::vector<uint8_t> font(3 << 20, 7);
    WriteFile(dir / "a.sf2", font);
    uint64_t before = 0, again = 0, changed = 0;
    std::string problem;
    ASSERT_TRUE(kvsdl::SoundFontHash(dir.string(), (dir / "a.sf2").string(), before, problem));
    // Remembered: the same answer without reading the file.
    ASSERT_TRUE(
        kvsdl::SoundFontHash(dir.string(), (dir / "a.sf2").string(), again, problem, false));
    EXPECT_EQ(again, before);
    font[font.size() - 1] = 8; // one byte at the very end, the size unchanged
    WriteFile(dir / "a.sf2", font);
    fs::last_write_time(dir / "a.sf2", fs::last_write_time(dir / "a.sf2") + std::chrono::hours(1));
    EXPECT_FALSE(
        kvsdl::SoundFontHash(dir.string(), (dir / "a.sf2").string(), changed, problem, false))
        << "a changed soundfont's remembered hash was taken";
    ASSERT_TRUE(kvsdl::SoundFontHash(dir.string(), (dir / "a.sf2").string(), changed, problem));
    EXPECT_NE(changed, before);
    EXPECT_NE(kvsdl::MusicCacheName(1, before, kRate), kvsdl::MusicCacheName(1, changed, kRate));
    EXPECT_NE(kvsdl::MusicCacheName(1, before, kRate), kvsdl::MusicCacheName(2, before, kRate));
    fs::remove_all(dir);
}

TEST(MusicCacheKeyTest, AnUnwritableOrFullFolderKeepsNothingHalfWritten) {
    const fs::path dir = TempFolder("cachewrite");
    WriteFile(dir / "plain", {1, 2, 3});
    const std::vector<uint8_t> entry(256 << 10, 1);
    std::string problem;
    // A folder that cannot be made (its parent is a file).
    EXPECT_FALSE(
        kvsdl::WriteEntryFile((dir / "plain" / "music").string(), "e.kvm", entry, problem));
    EXPECT_FALSE(problem.empty());
    // A full disk, as a file size limit gives it.
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64 << 10, 64 << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string why;
        _exit(kvsdl::WriteEntryFile((dir / "full").string(), "e.kvm", entry, why) ? 1 : 0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a full disk was not noticed";
    size_t left = 0;
    for (const auto& item : fs::recursive_directory_iterator(dir))
        left += item.is_regular_file() ? 1 : 0;
    EXPECT_EQ(left, 1u) << "something besides the plain file was left";
    fs::remove_all(dir);
}

// --- the real sound library, each scenario in a process of its own --------------------------

void Wait(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool SoundsWithin(int ms) {
    kvsdl::TakeMusicStats();
    for (int waited = 0; waited < ms; waited += 10) {
        Wait(10);
        if (kvsdl::TakeMusicStats().peak > 64) return true;
    }
    return false;
}

struct Outcome {
    int status = -1;
    std::string errors; // what the process wrote on standard error
};

// Runs `scenario` (its exit status: 0 for success) in a child process with the cache folder at
// `cache`, SDL's silent audio driver, and standard error kept.
Outcome InChild(const fs::path& cache, const std::function<int()>& scenario) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        const int status = scenario();
        MTStop();
        std::exit(status); // the sound library closes at exit
    }
    close(fds[1]);
    Outcome outcome;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        outcome.errors.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = -1;
    waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    return outcome;
}

std::string Listing(const fs::path& dir) {
    std::ostringstream out;
    for (const auto& item : fs::recursive_directory_iterator(dir))
        if (item.is_regular_file()) out << item.path().string() << ' ' << item.file_size() << '\n';
    return out.str();
}

size_t Lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

class MusicCacheServiceTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(kSoundFont)) GTEST_SKIP() << "the General MIDI soundfont is not installed";
        dir_ = TempFolder("cacheservice");
        fs::create_directories(dir_ / "game");
        WriteFile(dir_ / "game" / "tune.mid", Tune());
        piece_ = (dir_ / "game" / "tune.mid").string();
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    // Plays the piece, looping; 0 when it sounds within 5 s, and (with `fromCache`) from the cache.
    static int PlaysThePiece(const std::string& piece, int expectCache) {
        MTReadFile(piece);
        MTSetLoop(-1);
        MTSetPlayCount(1);
        if (!SoundsWithin(5000)) return 1;
        if (expectCache >= 0 && kvsdl::TakeMusicStats().fromCache != (expectCache == 1)) return 2;
        return 0;
    }
    // The entry file the cache folder holds, once the renderer wrote it (within `ms`).
    static fs::path EntryIn(const fs::path& cache, int ms) {
        for (int waited = 0; waited <= ms; waited += 50) {
            std::error_code ec;
            for (const auto& item : fs::recursive_directory_iterator(cache, ec))
                if (item.path().extension() == ".kvm") return item.path();
            Wait(50);
        }
        return {};
    }
    fs::path dir_;
    std::string piece_;
};

TEST_F(MusicCacheServiceTest, APieceRenderedOncePlaysFromTheCacheAfterwards) {
    const fs::path cache = dir_ / "cache";
    const std::string game = Listing(dir_ / "game");
    const std::string piece = piece_;
    // What a run that ended while writing an entry left behind (its process is gone).
    const fs::path left = cache / "korvanth" / "music" / "0-0-44100-v1.kvm.part4194999";
    fs::create_directories(left.parent_path());
    WriteFile(left, {1, 2, 3});
    // Live the first time, rendered meanwhile; from the cache in the next run, without a word.
    Outcome first = InChild(cache, [&] {
        if (PlaysThePiece(piece, 0) != 0) return 1;
        return EntryIn(cache, 60000).empty() ? 3 : 0;
    });
    EXPECT_EQ(first.status, 0) << first.errors;
    Outcome second = InChild(cache, [&] { return PlaysThePiece(piece, 1); });
    EXPECT_EQ(second.status, 0) << second.errors;
    EXPECT_EQ(first.errors + second.errors, "");
    EXPECT_FALSE(fs::exists(left)) << "a half-written entry was left";
    EXPECT_EQ(Listing(dir_ / "game"), game) << "the game's folder changed";
}

TEST_F(MusicCacheServiceTest, WhenTheCacheCannotHelpTheMusicPlaysLiveWithOneLineAtMost) {
    const std::string piece = piece_;
    // A cache that works, for the entry's name, then spoiled in each way.
    const fs::path good = dir_ / "good";
    ASSERT_EQ(InChild(good,
                      [&] {
                          PlaysThePiece(piece, -1);
                          return EntryIn(good, 60000).empty() ? 3 : 0;
                      })
                  .status,
              0);
    const fs::path entry = EntryIn(good, 0);
    WriteFile(dir_ / "plain", {1});
    struct Case {
        const char* what;
        fs::path cache;
        std::function<void()> spoil;
        size_t lines;          // on standard error, at most
        bool asPlayer = false; // run as an ordinary user
        bool full = false;     // files stop growing past 16 KiB
    };
    // A damaged entry is told of when it is found, before the piece plays.
    const Case cases[] = {
        {"a damaged entry", good,
         [&] {
             WriteFile(entry, {'K', 'V', 'M', 0, 1, 2});
         },
         1},
        // The renderer's line may come after the run.
        {"a folder that cannot be made", dir_ / "plain", [] {}, 1},
        {"a read-only folder", dir_ / "readonly",
         [&] {
             fs::create_directories(dir_ / "readonly" / "korvanth" / "music");
             for (const fs::path& p : {dir_ / "readonly", dir_ / "readonly" / "korvanth",
                                       dir_ / "readonly" / "korvanth" / "music"})
                 fs::permissions(p, fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
         },
         1, true},
        {"a full disk", dir_ / "full",
         [&] { fs::create_directories(dir_ / "full" / "korvanth" / "music"); }, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        const std::string game = Listing(dir_ / "game");
        const Outcome outcome = InChild(c.cache, [&] {
            // Root writes anywhere: a player may not.
            if (c.asPlayer && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                return 4;
            if (c.full) {
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{16 << 10, 16 << 10};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            const int played = PlaysThePiece(piece, 0);
            Wait(3000); // time for the renderer to try and fail
            return played;
        });
        EXPECT_EQ(outcome.status, 0) << outcome.errors;
        EXPECT_LE(Lines(outcome.errors), c.lines) << outcome.errors;
        EXPECT_EQ(Listing(dir_ / "game"), game) << "the game's folder changed";
        // Nothing half-written is kept where the cache could not take a whole entry.
        if (c.full) {
            std::error_code ec;
            for (const auto& item : fs::recursive_directory_iterator(c.cache, ec))
                EXPECT_TRUE(!item.is_regular_file() || item.path().filename() == "soundfonts.txt")
                    << item.path();
        }
    }
}

} // namespace
