// Generates the music and sound effects into a temporary folder and reads them back with small
// independent readers: the files must be well-formed, balanced, of the right length and level,
// and the same on every run.
#include "audio/audio.h"
#include "audio/compose.h"
#include "audio/midi_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads a generated file whole; a path that cannot be opened throws, which ASSERT_NO_THROW in the
// tests turns into a failure.
std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes a fresh, uniquely named folder under the system temp directory and removes it, with all
// its contents, when destroyed.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "kv_audio_XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so the string holds the real folder name
        // afterwards.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// ---- a minimal Standard MIDI File reader ----

struct Cursor {
    // Every read is bounded by end rather than by the vector's size, so a track's cursor cannot
    // read into the next chunk.
    const std::vector<uint8_t>& d;
    size_t pos;
    size_t end;
    uint8_t Byte() {
        if (pos >= end) throw std::runtime_error("unexpected end of data");
        return d[pos++];
    }
    // Big-endian integer of n bytes; the four-letter chunk tags are also read and compared this
    // way.
    uint32_t BE(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | Byte();
        return v;
    }
    // MIDI variable-length number: 7 bits per byte, with the high bit set on every byte but the
    // last; e.g. 0x81 0x00 gives 128. A fifth byte throws.
    uint32_t VarLen() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = Byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        throw std::runtime_error("variable-length number too long");
    }
};

// Collects the facts the tests check while ReadMidi walks a whole file.
struct MidiSummary {
    int format = -1;
    int division = 0;
    int64_t endTick = 0;     // the longest track's end-of-track tick
    int64_t lastNoteEnd = 0; // tick of the last note-off
    int64_t firstNote = -1;  // tick of the first note-on
    int beatsPerBar = 4;
    std::map<int64_t, uint32_t> tempo; // tick -> microseconds per quarter
    std::set<int> channelsWithNotes;
    std::set<int> channelsWithProgram; // program change at tick 0
    std::set<int> channelsWithVolume;  // CC7 at tick 0
    std::map<int, int> volumes;        // channel -> its CC7 at tick 0
    int64_t notes = 0;

    // Converts endTick to seconds one tempo stretch at a time, using 500000 microseconds per
    // quarter before any tempo event; e.g. division 480, tempo 500000 at tick 0 and endTick 1920
    // give 2.0 s.
    double Seconds() const {
        double s = 0;
        int64_t tick = 0;
        uint32_t us = 500000;
        for (const auto& [t, v] : tempo) {
            s += static_cast<double>(t - tick) * us / division / 1e6;
            tick = t;
            us = v;
        }
        return s + static_cast<double>(endTick - tick) * us / division / 1e6;
    }
};

// Reads the whole file; throws on any structural fault or unbalanced note.
MidiSummary ReadMidi(const std::vector<uint8_t>& data) {
    MidiSummary m;
    Cursor c{data, 0, data.size()};
    // The header must be the MThd tag followed by a length of exactly 6.
    if (c.BE(4) != 0x4D546864 || c.BE(4) != 6) throw std::runtime_error("bad MThd");
    m.format = static_cast<int>(c.BE(2));
    const uint32_t tracks = c.BE(2);
    m.division = static_cast<int>(c.BE(2));
    for (uint32_t t = 0; t < tracks; ++t) {
        if (c.BE(4) != 0x4D54726B) throw std::runtime_error("bad MTrk");
        const uint32_t len = c.BE(4);
        // Each track gets its own cursor ending at its declared length, and the outer cursor jumps
        // to that end afterwards.
        Cursor tc{data, c.pos, c.pos + len};
        if (tc.end > data.size()) throw std::runtime_error("track runs past the file");
        int64_t tick = 0;
        // -1 means no running status; meta and system-exclusive events reset it here.
        int running = -1;
        bool ended = false;
        std::map<int, int64_t> sounding; // channel * 128 + key -> start tick
        // A track with no end-of-track event reads on until its cursor runs out and throws.
        while (!ended) {
            tick += tc.VarLen();
            uint8_t status = tc.Byte();
            // A byte below 0x80 is a data byte, so the previous channel status applies and the
            // byte is put back to be read as data.
            if (status < 0x80) {
                if (running < 0) throw std::runtime_error("running status without a status");
                --tc.pos; // data byte: reuse the running status
                status = static_cast<uint8_t>(running);
            }
            if (status == 0xFF) {
                running = -1;
                const uint8_t type = tc.Byte();
                const uint32_t n = tc.VarLen();
                const size_t at = tc.pos;
                if (at + n > tc.end) throw std::runtime_error("meta event runs past the track");
                if (type == 0x2F) ended = true;
                if (type == 0x51 && n == 3)
                    m.tempo[tick] = (uint32_t{data[at]} << 16) | (data[at + 1] << 8) | data[at + 2];
                // The time signature's numerator; the last one read in any track wins.
                if (type == 0x58 && n == 4) m.beatsPerBar = data[at];
                tc.pos += n;
            } else if (status == 0xF0 || status == 0xF7) {
                running = -1;
                // System-exclusive bodies are skipped by their variable-length size.
                tc.pos += tc.VarLen();
            } else {
                running = status;
                const int ch = status & 0x0F;
                const int kind = status & 0xF0;
                const int a = tc.Byte();
                // Program change and channel pressure carry one data byte; every other channel
                // message carries two.
                const int b = (kind == 0xC0 || kind == 0xD0) ? 0 : tc.Byte();
                if (a > 127 || b > 127) throw std::runtime_error("data byte above 127");
                // Unique for each channel and pitch, e.g. channel 9, key 36 gives 9 * 128 + 36 =
                // 1188.
                const int key = ch * 128 + a;
                if (kind == 0x90 && b > 0) {
                    // A second note-on for a pitch that has not been released is rejected.
                    if (sounding.count(key)) throw std::runtime_error("note struck while sounding");
                    sounding[key] = tick;
                    m.channelsWithNotes.insert(ch);
                    if (m.firstNote < 0 || tick < m.firstNote) m.firstNote = tick;
                    ++m.notes;
                } else if (kind == 0x80 || kind == 0x90) {
                    if (!sounding.erase(key)) throw std::runtime_error("note-off without note-on");
                    m.lastNoteEnd = std::max(m.lastNoteEnd, tick);
                } else if (kind == 0xC0 && tick == 0) {
                    m.channelsWithProgram.insert(ch);
                } else if (kind == 0xB0 && a == 7 && tick == 0) {
                    m.channelsWithVolume.insert(ch);
                    m.volumes[ch] = b;
                }
            }
        }
        // The end-of-track event must be the track's last byte.
        if (tc.pos != tc.end) throw std::runtime_error("data after end-of-track");
        if (!sounding.empty()) throw std::runtime_error("note still sounding at end-of-track");
        // The file's length is that of its longest track; lastNoteEnd and firstNote likewise span
        // all tracks.
        m.endTick = std::max(m.endTick, tick);
        c.pos = tc.end;
    }
    // Bytes after the declared tracks are rejected.
    if (c.pos != data.size()) throw std::runtime_error("data after the last track");
    return m;
}

// ---- a minimal WAVE reader ----

struct Wave {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

// Reads the fmt fields the tests check and the data as 16-bit samples; any other chunk is skipped.
Wave ReadWave(const std::vector<uint8_t>& data) {
    Cursor c{data, 0, data.size()};
    auto le = [&](int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint32_t{c.Byte()} << (8 * i);
        return v;
    };
    if (c.BE(4) != 0x52494646) throw std::runtime_error("no RIFF");
    // The RIFF size must cover exactly the rest of the file after its first 8 bytes.
    if (le(4) != data.size() - 8) throw std::runtime_error("RIFF size is wrong");
    if (c.BE(4) != 0x57415645) throw std::runtime_error("no WAVE");
    Wave w;
    bool haveData = false;
    while (c.pos < data.size()) {
        const uint32_t id = c.BE(4);
        const uint32_t size = le(4);
        // Chunks are padded to an even length, so an odd size skips one more byte.
        const size_t next = c.pos + size + (size & 1);
        if (c.pos + size > data.size()) throw std::runtime_error("chunk runs past the file");
        if (id == 0x666D7420) { // "fmt "
            w.format = static_cast<int>(le(2));
            w.channels = static_cast<int>(le(2));
            w.rate = static_cast<int>(le(4));
            const uint32_t byteRate = le(4);
            const uint32_t align = le(2);
            w.bits = static_cast<int>(le(2));
            // Block align must be channels times bytes per sample, and byte rate must be rate
            // times align: mono 16-bit at 44100 Hz gives 2 and 88200.
            if (align != static_cast<uint32_t>(w.channels * w.bits / 8) ||
                byteRate != static_cast<uint32_t>(w.rate) * align)
                throw std::runtime_error("inconsistent fmt chunk");
        } else if (id == 0x64617461) { // "data"
            // Samples are read as 16-bit little-endian; an odd trailing byte is passed over by the
            // jump to next.
            for (uint32_t i = 0; i + 1 < size; i += 2)
                w.samples.push_back(static_cast<int16_t>(le(2)));
            haveData = true;
        }
        // Jumping to next also skips any fmt extension bytes and the pad byte.
        c.pos = next;
    }
    if (!haveData || w.format == 0) throw std::runtime_error("missing fmt or data chunk");
    return w;
}

class AudioAssets : public ::testing::Test {
  protected:
    // The assets are generated once for the whole suite, and every TEST_F reads the same folder
    // until TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        assetgen::WriteMusic(dir_->path());
        assetgen::WriteWaves(dir_->path());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static TempDir* dir_;
};
TempDir* AudioAssets::dir_ = nullptr;

// Expected length range in seconds, whether the piece loops, and whether the drum channel has
// notes.
struct PieceCase {
    const char* file;
    bool loops;
    bool drums;
    double minSeconds, maxSeconds;
};

// Names are looked up case-sensitively. Looping pieces must last long enough not to nag;
// the stage-clear tune plays once while the bonus screen counts up.
const PieceCase kPieces[] = {
    {"01jdrive.mid", true, true, 40, 90}, {"dayandda.mid", true, true, 40, 90},
    {"cheerful.mid", true, true, 40, 90}, {"deepdyed.mid", true, true, 40, 90},
    {"dregsofs.mid", true, true, 40, 90}, {"potentia.mid", false, false, 10, 60},
    {"Battle.mid", true, true, 40, 90},   {"Edge.mid", true, true, 40, 90},
    {"2300.mid", false, true, 5, 8},      {"tk_f01.mid", true, true, 40, 90},
    {"mission.mid", true, true, 40, 90},  {"lone.mid", false, false, 10, 60},
};

// Expected length in seconds; the test allows 0.02 s either way.
struct WaveCase {
    const char* file;
    double seconds;
};

const WaveCase kWaves[] = {{"00.wav", 0.3}, {"01.wav", 1.2}, {"02.wav", 0.6},
                           {"03.wav", 0.8}, {"04.wav", 0.3}, {"05.wav", 0.8}};

TEST_F(AudioAssets, EveryPieceIsAWellFormedPieceOfTheRightLength) {
    for (const PieceCase& pc : kPieces) {
        SCOPED_TRACE(pc.file);
        MidiSummary m;
        ASSERT_NO_THROW(m = ReadMidi(ReadAll(dir_->path() / "mid" / pc.file)));
        EXPECT_TRUE(m.format == 0 || m.format == 1);
        // Every generated piece uses 480 ticks per quarter.
        EXPECT_EQ(m.division, 480);
        EXPECT_FALSE(m.tempo.empty());
        EXPECT_GT(m.notes, 0);

        const double seconds = m.Seconds();
        EXPECT_GE(seconds, pc.minSeconds);
        EXPECT_LE(seconds, pc.maxSeconds);

        // The file ends with the music: a silent tail would be a gap at every loop restart,
        // and a silent head a gap after it.
        EXPECT_LT(m.endTick - m.lastNoteEnd, m.division);
        // The first note must start inside the first quarter, before tick 480.
        EXPECT_GE(m.firstNote, 0);
        EXPECT_LT(m.firstNote, m.division);
        if (pc.loops) {
            // A looping piece ends on a bar line: in 4/4 at 480 ticks per quarter, that is a
            // multiple of 1920 ticks.
            EXPECT_EQ(m.endTick % (int64_t{m.beatsPerBar} * m.division), 0);
        }

        // Each channel is set up at the start, so a loop or a new piece starts from a known sound.
        for (int ch : m.channelsWithNotes) {
            EXPECT_TRUE(m.channelsWithProgram.count(ch)) << "channel " << ch;
            EXPECT_TRUE(m.channelsWithVolume.count(ch)) << "channel " << ch;
        }
        // Pieces marked with drums must use the drum channel, and the others must leave it silent.
        EXPECT_EQ(m.channelsWithNotes.count(assetgen::midi::kDrumChannel) > 0, pc.drums);
    }
}

TEST_F(AudioAssets, EverySoundIsMonoPcmAtTheRightLengthAndLevel) {
    for (const auto& wc : kWaves) {
        SCOPED_TRACE(wc.file);
        Wave w;
        ASSERT_NO_THROW(w = ReadWave(ReadAll(dir_->path() / "wav" / wc.file)));
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.rate, 44100);
        EXPECT_EQ(w.bits, 16);
        ASSERT_FALSE(w.samples.empty());
        // Sample count divided by rate gives the length, e.g. 0.3 s is 13230 samples at 44100 Hz.
        EXPECT_NEAR(static_cast<double>(w.samples.size()) / w.rate, wc.seconds, 0.02);

        // peak is the largest absolute sample, and energy sums the squares for the RMS level
        // below.
        int peak = 0;
        double energy = 0;
        for (int16_t s : w.samples) {
            peak = std::max(peak, std::abs(int{s}));
            energy += static_cast<double>(s) * s;
        }
        // Relative to a full scale of 32768, -3 dB is a peak of about 23198.
        const double peakDb = 20 * std::log10(peak / 32768.0);
        EXPECT_NEAR(peakDb, -3.0, 0.5); // loud, but clear of full scale
        // The mean square in dB, minus the dB of full scale, gives the RMS level in dBFS.
        const double rmsDb = 10 * std::log10(energy / static_cast<double>(w.samples.size())) -
                             20 * std::log10(32768.0);
        EXPECT_GT(rmsDb, -30.0) << "too quiet to hear";
        // Faded ends: no click when the sound starts or is cut off.
        EXPECT_LE(std::abs(int{w.samples.front()}), 64);
        EXPECT_LE(std::abs(int{w.samples.back()}), 64);
    }
}

// Byte equality across two fresh folders catches any output that varies between runs.
TEST(AudioGeneration, TwoRunsWriteIdenticalFiles) {
    TempDir a, b;
    for (const TempDir* d : {&a, &b}) {
        assetgen::WriteMusic(d->path());
        assetgen::WriteWaves(d->path());
    }
    std::vector<fs::path> files;
    for (const PieceCase& pc : kPieces)
        files.push_back(fs::path("mid") / pc.file);
    for (const WaveCase& wc : kWaves)
        files.push_back(fs::path("wav") / wc.file);
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        EXPECT_EQ(ReadAll(a.path() / f), ReadAll(b.path() / f));
    }
}

TEST(AudioGeneration, AFileInTheWayGivesAClearError) {
    for (const char* sub : {"mid", "wav"}) {
        SCOPED_TRACE(sub);
        TempDir d;
        // A plain file named mid or wav stands where the writer needs a folder.
        std::ofstream(d.path() / sub) << "not a folder";
        try {
            if (std::string(sub) == "mid") {
                assetgen::WriteMusic(d.path());
            } else {
                assetgen::WriteWaves(d.path());
            }
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // The message must contain the blocking path so that the user can find it.
            EXPECT_NE(std::string(e.what()).find((d.path() / sub).string()), std::string::npos)
                << e.what();
        }
    }
}

// A melody or chord voicing can strike a pitch that is still sounding; the writer must cut the
// first note so every note-on keeps exactly one note-off.
TEST(MidiWriter, OverlappingSamePitchNotesStayBalanced) {
    assetgen::midi::Song song;
    song.title = "overlap";
    song.tempi = {{0, 120}};
    song.lengthTicks = 1920;
    assetgen::midi::Part part;
    part.name = "p";
    part.notes = {{0, 960, 60, 100}, {480, 960, 60, 100}, {480, 100, 64, 90}, {480, 1, 64, 90}};
    song.parts.push_back(part);
    MidiSummary m;
    ASSERT_NO_THROW(m = ReadMidi(assetgen::midi::EncodeSong(song)));
    EXPECT_EQ(m.endTick, 1920);
    // The last note-off falls at 1440 (480 + 960), inside the 1920-tick song.
    EXPECT_EQ(m.lastNoteEnd, 1440);

    song.parts[0].notes.push_back({1800, 240, 67, 100}); // runs past the loop point
    EXPECT_THROW(assetgen::midi::EncodeSong(song), std::logic_error);
}

// A piece's level moves every channel volume by the same amount on the General MIDI curve
// (40 log10), so the parts keep their balance; a level the volumes cannot reach is caught.
TEST(MidiWriter, ThePieceLevelScalesEveryChannelVolume) {
    assetgen::midi::Song song;
    song.title = "level";
    song.tempi = {{0, 120}};
    song.lengthTicks = 1920;
    for (int ch : {0, 1}) {
        assetgen::midi::Part part;
        part.name = "p" + std::to_string(ch);
        part.channel = ch;
        part.volume = ch == 0 ? 100 : 64;
        part.notes = {{0, 480, 60, 100}};
        song.parts.push_back(part);
    }
    song.levelDb = -12.04; // half the volume value
    MidiSummary m;
    ASSERT_NO_THROW(m = ReadMidi(assetgen::midi::EncodeSong(song)));
    // On the 40 log10 curve, -12.04 dB is a factor of 10^(-12.04/40), about 0.5: 100 becomes 50
    // and 64 becomes 32.
    EXPECT_EQ(m.volumes[0], 50);
    EXPECT_EQ(m.volumes[1], 32);

    song.levelDb = 2.0;
    ASSERT_NO_THROW(m = ReadMidi(assetgen::midi::EncodeSong(song)));
    // +2 dB is a factor of about 1.122: 100 becomes 112, and 64 (71.8) rounds to 72.
    EXPECT_EQ(m.volumes[0], 112);
    EXPECT_EQ(m.volumes[1], 72);
    song.levelDb = 5.0; // 100 would need 133
    EXPECT_THROW(assetgen::midi::EncodeSong(song), std::logic_error);
}

TEST(Compose, MiscountedBarsAndUnknownChordsAreCaught) {
    assetgen::midi::Part part;
    // Both bars of the accepted melody below sum to 16 (8 + 8, then 16); here the first bar sums
    // to only 4 + 4.
    EXPECT_THROW(assetgen::compose::Melody(part, 0, "C5:4 D5:4 | E5:16", 1920, 100),
                 std::logic_error);
    EXPECT_NO_THROW(assetgen::compose::Melody(part, 0, "C5:8 D5:8 | E5:16", 1920, 100));
    EXPECT_THROW(assetgen::compose::Progression("C | Hm", 0, 1920), std::logic_error);
    EXPECT_EQ(assetgen::compose::ParsePitch("C4"), 60);
    EXPECT_EQ(assetgen::compose::ParsePitch("Bb3"), 58);
    // C5 is 72, twelve above C4, and Cb5 is one semitone below it at 71, so a flat can move a
    // pitch down into the octave below.
    EXPECT_EQ(assetgen::compose::ParsePitch("Cb5"), 71);
}

} // namespace
