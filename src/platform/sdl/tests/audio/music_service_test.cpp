// The music of the real sound library, and the finished mix with the waves over it: the real
// synthesizer on SDL's silent audio driver, which plays at real speed, so pieces loop, end and
// fade in real time. Pieces are a few tenths of a
// second long to keep the tests short.
#include "../midi_bytes.h"
#include "base/errors.h"
#include "music_stats.h"
#include "output_mix.h"
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using namespace midibytes;

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

class MusicServiceTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir_ = fs::temp_directory_path() / ("kvmusic-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        // The music cache of these tests' pieces stays with them.
        setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    void SetUp() override {
        if (!fs::exists(kSoundFont)) GTEST_SKIP() << "the General MIDI soundfont is not installed";
        // The output opens and the soundfont loads with the first piece: wait for it once, so
        // the timings below are those of a running game.
        static const bool warm = [] {
            Start(Piece("warm.mid", 2000), true);
            const bool sounded = SoundWithin(5000);
            MTStop();
            return sounded;
        }();
        ASSERT_TRUE(warm) << "no music came out within 5 s";
    }
    void TearDown() override { MTStop(); }

    // A piece of one held note of `ms` milliseconds (120 beats a minute, 480 ticks a beat).
    static std::string Piece(const std::string& name, uint32_t ms, uint8_t program = 0) {
        const Bytes file =
            File(0, 480,
                 {Track(Join({Program(0, program), NoteOn(0, 0, ms * 480 / 500), EndOfTrack()}))});
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        return path.string();
    }
    static void Start(const std::string& path, bool loop) {
        MTReadFile(path);
        MTSetLoop(loop ? -1 : 0);
        MTSetPlayCount(1);
    }
    static void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    // Waits up to `ms` milliseconds for the music to sound (well above a bit or two of noise on
    // the 16-bit scale, which a silent piece must not reach either).
    static bool SoundWithin(int ms) {
        kvsdl::TakeMusicStats();
        for (int waited = 0; waited < ms; waited += 10) {
            Wait(10);
            if (kvsdl::TakeMusicStats().peak > kNoise) return true;
        }
        return false;
    }
    static constexpr int32_t kNoise = 64;
    // The loudest sample written during the next `ms` milliseconds.
    static int32_t PeakOver(int ms) {
        kvsdl::TakeMusicStats();
        Wait(ms);
        return kvsdl::TakeMusicStats().peak;
    }

    static inline fs::path dir_;
};

TEST_F(MusicServiceTest, LoopingPieceRepeatsUntilStopped) {
    const int32_t restarts = kvsdl::TakeMusicStats().restarts;
    Start(Piece("loop.mid", 250), true);
    EXPECT_EQ(MTIsPlay(), 1);
    EXPECT_GT(PeakOver(400), kNoise);
    Wait(300);
    EXPECT_EQ(MTIsPlay(), 1) << "a looping piece plays on past its end";
    EXPECT_GE(kvsdl::TakeMusicStats().restarts - restarts, 2);
    EXPECT_GT(PeakOver(100), kNoise);

    MTStop();
    EXPECT_EQ(MTIsPlay(), 0);
    Wait(100); // the block in flight
    EXPECT_EQ(PeakOver(150), 0) << "silent after MTStop";
}

TEST_F(MusicServiceTest, PiecePlayedOnceEndsAtItsLastEvent) {
    Start(Piece("once.mid", 300), false);
    EXPECT_EQ(MTIsPlay(), 1);
    EXPECT_GT(PeakOver(150), kNoise);
    EXPECT_EQ(MTIsPlay(), 1);
    Wait(250);
    EXPECT_EQ(MTIsPlay(), 0) << "ended at 300 ms";
    Wait(300); // the short fade at the end
    EXPECT_EQ(PeakOver(150), 0);
    EXPECT_EQ(MTIsPlay(), 0);
}

// The replay theatre starts a piece where it would be by now: the synthesizer's player goes on
// from that place; a piece played once whose end lies before it is over at once.
TEST_F(MusicServiceTest, ASeekMovesThePieceOn) {
    Start(Piece("seek.mid", 4000), true);
    MTSeek(6000); // once round and half way: 2000 ms at 120 a minute is 1920 ticks
    EXPECT_EQ(MTIsPlay(), 1);
    EXPECT_GT(PeakOver(200), kNoise);
    const int32_t tick = kvsdl::TakeMusicStats().tick;
    EXPECT_GE(tick, 1920);
    EXPECT_LT(tick, 1920 + 960) << "more than a second past the place asked for";

    Start(Piece("short.mid", 300), false);
    MTSeek(400);
    EXPECT_EQ(MTIsPlay(), 0);
}

TEST_F(MusicServiceTest, FadeEndsThePiece) {
    Start(Piece("fade.mid", 2000), true);
    Wait(100);
    MTFadeOut(300);
    EXPECT_EQ(MTIsPlay(), 1) << "still playing while it fades";
    Wait(150);
    EXPECT_EQ(MTIsPlay(), 1);
    MTFadeOut(5000); // a fade in progress keeps its pace
    Wait(250);
    EXPECT_EQ(MTIsPlay(), 0);
    Wait(100);
    EXPECT_EQ(PeakOver(150), 0) << "silent after the fade";
}

TEST_F(MusicServiceTest, ChangingPiecesKeepsTheSoundFontAndCostsTheGameNothing) {
    // The soundfont is read again (reduced to every sound asked for so far) only for a sound no
    // piece asked for before: the first piano of the warm-up piece is there already, the flute
    // no other test plays is not.
    const std::string pieces[2] = {Piece("a.mid", 1000, 0), Piece("b.mid", 1000, 73)};
    const int32_t before = kvsdl::TakeMusicStats().soundFontLoads;
    Start(pieces[0], true);
    ASSERT_TRUE(SoundWithin(3000));
    EXPECT_EQ(kvsdl::TakeMusicStats().soundFontLoads, before);
    Start(pieces[1], true);
    ASSERT_TRUE(SoundWithin(3000));
    const int32_t loads = kvsdl::TakeMusicStats().soundFontLoads;
    EXPECT_EQ(loads, before + 1);

    std::vector<double> ms;
    for (int i = 0; i < 10; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        Start(pieces[i % 2], true);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        Wait(30);
    }
    std::sort(ms.begin(), ms.end());
    EXPECT_LT(ms[ms.size() / 2], 1.0) << "median time of a piece change in ms";
    EXPECT_EQ(kvsdl::TakeMusicStats().soundFontLoads, loads);
    EXPECT_GT(PeakOver(200), kNoise) << "the new piece sounds";
}

// A sound once read stays loaded: a piece played again reads nothing and opens no soundfont.
TEST_F(MusicServiceTest, SoundsOnceReadStayLoaded) {
    const std::string piano = Piece("piano.mid", 1000, 0), strings = Piece("strings.mid", 1000, 48);
    Start(piano, true);
    ASSERT_TRUE(SoundWithin(3000));
    const kvsdl::MusicStats first = kvsdl::TakeMusicStats();
    Start(strings, true);
    ASSERT_TRUE(SoundWithin(3000));
    const kvsdl::MusicStats second = kvsdl::TakeMusicStats();
    EXPECT_GT(second.soundsLoaded, first.soundsLoaded) << "the strings were read";
    for (const std::string& piece : {piano, strings}) {
        SCOPED_TRACE(piece);
        Start(piece, true);
        EXPECT_TRUE(SoundWithin(3000));
        const kvsdl::MusicStats now = kvsdl::TakeMusicStats();
        EXPECT_EQ(now.soundsLoaded, second.soundsLoaded);
        EXPECT_EQ(now.soundFontLoads, second.soundFontLoads);
    }
}

TEST_F(MusicServiceTest, ChannelsWithoutAProgramChangePlayTheDefaultSounds) {
    // Each piece starts on fresh channels: what an earlier piece chose does not carry over, and
    // notes played before any program change use the first piano, or the standard drum kit on
    // channel 10.
    const Bytes rest = File(0, 480, {Track(EndOfTrack(1920))}); // two seconds of nothing
    const fs::path restPath = dir_ / "rest.mid";
    std::ofstream(restPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(rest.data()),
               static_cast<std::streamsize>(rest.size()));
    const struct {
        const char* name;
        uint8_t channel;
    } cases[] = {{"piano", 0}, {"drums", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Piece("strings.mid", 1000, 48), true);
        ASSERT_TRUE(SoundWithin(3000));
        // The strings' echo dies away in a piece of rests before the next piece starts.
        Start(restPath.string(), true);
        Wait(1500);
        ASSERT_LE(PeakOver(200), kNoise);
        const Bytes file =
            File(0, 480, {Track(Join({NoteOn(c.channel, 0, 960, 38), EndOfTrack()}))});
        const fs::path path = dir_ / (std::string(c.name) + ".mid");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        Start(path.string(), true);
        EXPECT_TRUE(SoundWithin(3000));
    }
}

TEST_F(MusicServiceTest, UnreadablePiecesAreReportedAndTheMusicGoesOn) {
    Start(Piece("on.mid", 2000), true);
    const fs::path damaged = dir_ / "damaged.mid";
    std::ofstream(damaged) << "not a MIDI file";
    const struct {
        std::string path;
        int32_t number;
    } cases[] = {{(dir_ / "missing.mid").string(), kErrFileNotFound},
                 {damaged.string(), kErrPathFileAccess},
                 {dir_.string(), kErrFileNotFound}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            MTReadFile(c.path);
            ADD_FAILURE() << "no error";
        } catch (const KvError& e) {
            EXPECT_EQ(e.Number(), c.number);
        }
    }
    EXPECT_EQ(MTIsPlay(), 1) << "a failed load leaves the playing piece alone";
}

// A sound-effect file that is not a wave, is larger than any sound effect, or claims a length no
// sound effect has, is refused with its reason before the mixer converts it.
TEST_F(MusicServiceTest, DamagedOrOversizedWavesAreRefusedWithTheirReason) {
    STInit(0, 0);
    auto put = [](const std::string& name, const Bytes& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path.string();
    };
    Bytes huge = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    huge.resize((4u << 20) + 1, 0);
    // Eight-bit mono at 4 kHz whose data chunk claims (and holds) a minute of sound.
    Bytes longest = {'R', 'I', 'F', 'F', 0, 0, 0,   0,   'W', 'A',  'V',  'E',  'f', 'm',  't',
                     ' ', 16,  0,   0,   0, 1, 0,   1,   0,   0xA0, 0x0F, 0,    0,   0xA0, 0x0F,
                     0,   0,   1,   0,   8, 0, 'd', 'a', 't', 'a',  0x80, 0xA9, 3,   0};
    longest.resize(longest.size() + 240000, 128);
    const struct {
        std::string path, reason;
    } cases[] = {
        {put("ogg.wav", Bytes{'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         "not a wave file"},
        {put("huge.wav", huge), "not a sound effect: too large"},
        {put("minute.wav", longest), "not a sound effect: unusual rate, channels or length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            STReadFile(1, c.path, 2);
            ADD_FAILURE() << "no error";
        } catch (const KvError& e) {
            EXPECT_EQ(e.Number(), kErrPathFileAccess);
            EXPECT_NE(e.Description().find(c.reason), std::string::npos) << e.Description();
        }
    }
}

// Full-scale waves are as loud as a wave can be; six of them at once over the music add up to
// about four times full scale, which the finished mix must bring back inside it.
// Half a second of a square wave at full scale (44100 Hz, mono), as a wave file in the folder.
std::string SquareWave(const fs::path& dir, const std::string& name, int period) {
    const Bytes wave = midibytes::SquareWave(period);
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(wave.data()),
               static_cast<std::streamsize>(wave.size()));
    return path.string();
}

TEST_F(MusicServiceTest, SixWavesAtOnceOverTheMusicStayInsideFullScale) {
    STInit(0, 0);
    for (int slot = 1; slot <= 6; ++slot) {
        // Each slot at its own pitch.
        const std::string path =
            SquareWave(dir_, "loud" + std::to_string(slot) + ".wav", 60 + 14 * slot);
        STReadFile(slot, path, 2);
        STSetVolume(slot, 100);
    }
    Start(Piece("under.mid", 2000), true);
    ASSERT_TRUE(SoundWithin(3000));
    kvsdl::TakeMusicStats();
    for (int slot = 1; slot <= 6; ++slot)
        STPlay(slot);
    Wait(300);
    const int32_t mixPeak = kvsdl::TakeMusicStats().mixPeak;
    EXPECT_GT(mixPeak, 16384) << "the waves sound";
    EXPECT_LE(mixPeak, static_cast<int32_t>(kvsdl::OutputLimiter::kCeiling * 32768.0f) + 1);
}

// A wave knows its length, and started from a place inside it sounds only the rest: nothing from
// past its end, the last 200 ms from 300 ms on.
TEST_F(MusicServiceTest, AWaveStartedFromAPlaceSoundsTheRestOfIt) {
    STInit(0, 0);
    STReadFile(1, SquareWave(dir_, "rest.wav", 100), 2);
    STSetVolume(1, 100);
    EXPECT_NEAR(STLength(1), 500.0, 1.0);
    EXPECT_EQ(STLength(7), 0u); // no such slot
    Wait(600);                  // waves of other tests die away
    kvsdl::TakeMusicStats();
    STPlayFrom(1, 600);
    Wait(150);
    EXPECT_LE(kvsdl::TakeMusicStats().mixPeak, kNoise) << "past its end";
    STPlayFrom(1, 300);
    Wait(100);
    EXPECT_GT(kvsdl::TakeMusicStats().mixPeak, 16384) << "the rest sounds";
    // 300 to 400 ms on: the whole wave would still sound, its rest is over.
    Wait(200);
    kvsdl::TakeMusicStats();
    Wait(100);
    EXPECT_LE(kvsdl::TakeMusicStats().mixPeak, kNoise) << "and is over";
}

} // namespace
