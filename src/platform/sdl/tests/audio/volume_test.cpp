// The player's volumes of display.ini on the real sound library (SDL's silent audio driver, the
// real synthesizer): music and sound effects sound at their percentage of the levelled mix. The
// output opens once per process, so each setting is measured in a process of its own.
#include "../midi_bytes.h"
#include "base/shell_flags.h"
#include "music_stats.h"
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace midibytes;

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

void Wait(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A held organ note of `ms` milliseconds (120 beats a minute, 480 ticks a beat). GCC 12 warns
// falsely (-Warray-bounds) about a copy inside the byte helpers here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
Bytes HeldNote(uint32_t ms) {
    const Bytes file =
        File(0, 480, {Track(Join({Program(0, 19), NoteOn(0, 0, ms * 480 / 500), EndOfTrack()}))});
    return file;
}
#pragma GCC diagnostic pop

enum class Source { Music, Wave };

// The loudest sample of the finished mix while the source plays, in a new process whose
// display.ini holds `volumes`; -1 when it did not sound.
int32_t PeakWith(const std::string& volumes, Source source) {
    const fs::path dir =
        fs::temp_directory_path() / ("kvvolume-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    std::ofstream(dir / "display.ini") << volumes;
    WriteFile(dir / "note.mid", HeldNote(2000));
    WriteFile(dir / "square.wav", SquareWave());
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        ProgramFolder = dir.string() + "/";
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        int32_t peak = -1;
        if (source == Source::Music) {
            MTReadFile((dir / "note.mid").string());
            MTSetLoop(-1);
            MTSetPlayCount(1);
            for (int waited = 0; waited < 5000 && kvsdl::TakeMusicStats().peak < 64; waited += 10)
                Wait(10);
            Wait(200); // past the note's attack
            kvsdl::TakeMusicStats();
            Wait(500);
            peak = kvsdl::TakeMusicStats().mixPeak;
        } else {
            STInit(0, 0);
            STReadFile(1, (dir / "square.wav").string(), 2);
            STSetVolume(1, 100);
            kvsdl::TakeMusicStats();
            STPlay(1);
            Wait(300);
            peak = kvsdl::TakeMusicStats().mixPeak;
        }
        const ssize_t written = write(fds[1], &peak, sizeof peak);
        _exit(written == sizeof peak ? 0 : 1);
    }
    close(fds[1]);
    int32_t peak = -1;
    if (read(fds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    fs::remove_all(dir);
    return peak;
}

TEST(VolumeTest, MusicAndEffectsSoundAtThePlayersPercentage) {
    if (!fs::exists(kSoundFont)) GTEST_SKIP() << "the General MIDI soundfont is not installed";
    const int32_t music = PeakWith("", Source::Music);
    const int32_t quieterMusic = PeakWith("music_volume = 25\neffects_volume = 0\n", Source::Music);
    ASSERT_GT(music, 1000) << "the music did not sound";
    EXPECT_NEAR(static_cast<double>(quieterMusic) / music, 0.25, 0.05);

    const int32_t wave = PeakWith("music_volume = 0\n", Source::Wave);
    const int32_t quieterWave = PeakWith("effects_volume = 50\n", Source::Wave);
    ASSERT_GT(wave, 1000) << "the wave did not sound";
    EXPECT_NEAR(static_cast<double>(quieterWave) / wave, 0.5, 0.05);
    EXPECT_EQ(PeakWith("effects_volume = 0\n", Source::Wave), 0);
}

// A soundfont chosen in display.ini that cannot be read (here one whose preset data is damaged,
// so it can be neither reduced nor loaded whole) leaves the music to the usual soundfont, at the
// same level.
TEST(VolumeTest, ADamagedChosenSoundFontFallsBackToTheUsualOne) {
    if (!fs::exists(kSoundFont)) GTEST_SKIP() << "the General MIDI soundfont is not installed";
    const fs::path damaged = fs::temp_directory_path() /
                             ("kvdamaged-" + std::to_string(std::random_device{}()) + ".sf2");
    Bytes font = {'R', 'I', 'F', 'F', 40,  0,   0,   0,   's', 'f', 'b', 'k', 'L', 'I', 'S', 'T',
                  28,  0,   0,   0,   'p', 'd', 't', 'a', 'p', 'h', 'd', 'r', 99,  0,   0,   0};
    font.resize(48, 0x55);
    WriteFile(damaged, font);
    const int32_t usual = PeakWith("", Source::Music);
    const int32_t fallen = PeakWith("soundfont = " + damaged.string() + "\n", Source::Music);
    fs::remove(damaged);
    ASSERT_GT(usual, 1000) << "the music did not sound";
    EXPECT_NEAR(static_cast<double>(fallen) / usual, 1.0, 0.05);
}

} // namespace
