/*
 * Checks MeasureMidi and MidiTickAt against standard MIDI files built byte by byte with the
 * midi_bytes helpers (File, Track, Join, Note, Tempo, Program). MeasureMidi yields a MidiLength:
 * whether the file is valid, a problem text when it is not, the piece's length in milliseconds and
 * the presets it needs. MidiTickAt works from that measured result rather than from the bytes, so
 * each tick case measures first and stops on an invalid file. Every expected value is worked out
 * by hand from the division and the tempo, as the case comments show.
 */
#include "midi_bytes.h"
#include "platform/common/midi_length.h"

#include <gtest/gtest.h>

namespace {

using namespace midibytes;

// At a division of 480 ticks a quarter and 120 quarters a minute, a quarter lasts 500 ms. Four
// quarters therefore give 2000 ms. When the tempo doubles, 480 ticks at 500 ms plus 960 ticks at
// 250 ms a quarter give 1000 ms.
TEST(MidiLengthTest, LengthsOfWellFormedFiles) {
    // Running status: the second note-on and both note-offs omit their status byte.
    const Bytes running = {0x00, 0x90, 60,  100,  0x83, 0x60, 60, 0,
                           0x00, 64,   100, 0x83, 0x60, 64,   0};
    // A system-exclusive message and a text event are skipped by their lengths.
    const Bytes sysexAndText = {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7,
                                0x00, 0xFF, 0x01, 0x02, 'h',  'i'};
    Bytes withUnknownChunk = File(0, 480, {});
    // In the file header the track count's low byte sits at index 11, and File wrote 0 there for
    // the empty track list. The foreign chunk's stated length of 2 covers exactly its two data
    // bytes, so a reader that skips by that length lands on the track. The track's 960 ticks are
    // two quarters, or 1000 ms.
    withUnknownChunk[11] = 1; // one track, after a chunk the reader does not know
    Append(withUnknownChunk, {'X', 'x', 'x', 'x', 0, 0, 0, 2, 1, 2});
    Append(withUnknownChunk, Track(Join({Note(0, 960), EndOfTrack()})));

    // In the conductor case the division is 96 ticks and a quarter lasts one second, and the notes
    // span three quarters, so 3000 ms. In the frame case the division means 25 × 40 = 1000 ticks a
    // second, so 2000 ticks last 2000 ms.
    const struct {
        const char* name;
        Bytes file;
        uint32_t ms;
    } cases[] = {
        {"four quarters at 120 a minute",
         File(
             0, 480,
             {Track(Join({Note(0, 480), Note(0, 480), Note(0, 480), Note(0, 480), EndOfTrack()}))}),
         2000},
        {"tempo doubles after one quarter",
         File(0, 480, {Track(Join({Note(0, 480), Tempo(0, 250000), Note(0, 960), EndOfTrack()}))}),
         1000},
        {"conductor track sets the tempo of a longer track",
         File(1, 96,
              {Track(Join({Tempo(0, 1000000), EndOfTrack()})),
               Track(Join({Note(0, 96), Note(96, 96), EndOfTrack()}))}),
         3000},
        {"end of track counts after the last note",
         File(0, 480, {Track(Join({Note(0, 480), EndOfTrack(480)}))}), 1000},
        {"running status", File(0, 480, {Track(Join({running, EndOfTrack()}))}), 1000},
        {"sysex and text events",
         File(0, 480, {Track(Join({sysexAndText, Note(0, 480), EndOfTrack()}))}), 500},
        {"25 frames of 40 ticks a second",
         File(0, 0xE728, {Track(Join({Note(0, 2000), EndOfTrack()}))}), 2000},
        {"unknown chunk before the track", withUnknownChunk, 1000},
    };
    // The trace names the failing case, and printing the problem shows why a file meant to be
    // valid was refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const kvsdl::MidiLength length = kvsdl::MeasureMidi(c.file);
        EXPECT_TRUE(length.valid) << length.problem;
        EXPECT_EQ(length.milliseconds, c.ms);
    }
}

// The tick a piece reaches after a time: what a seek into a piece sends its player to.
TEST(MidiLengthTest, TheTickAtATimeFollowsTheTempoChanges) {
    // At 500 ms a quarter, 750 ms is 1.5 quarters, or 720 ticks. Before the change, 250 ms is half
    // a quarter, or 240 ticks. After it, the first 500 ms reach tick 480 and the remaining 250 ms
    // at 250 ms a quarter add 480 more, giving 960. At 1000 ticks a second, 1500 ms is tick 1500.
    const struct {
        const char* name;
        Bytes file;
        uint32_t ms;
        uint64_t tick;
    } cases[] = {
        {"120 a minute", File(0, 480, {Track(Join({Note(0, 1920), EndOfTrack()}))}), 750, 720},
        {"before the tempo doubles",
         File(0, 480, {Track(Join({Note(0, 480), Tempo(0, 250000), Note(0, 960), EndOfTrack()}))}),
         250, 240},
        {"after the tempo doubles",
         File(0, 480, {Track(Join({Note(0, 480), Tempo(0, 250000), Note(0, 960), EndOfTrack()}))}),
         750, 960},
        {"25 frames of 40 ticks a second",
         File(0, 0xE728, {Track(Join({Note(0, 2000), EndOfTrack()}))}), 1500, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const kvsdl::MidiLength piece = kvsdl::MeasureMidi(c.file);
        ASSERT_TRUE(piece.valid) << piece.problem;
        EXPECT_EQ(kvsdl::MidiTickAt(piece, c.ms), c.tick);
    }
}

// Each damaged file is derived from a valid one by a single change, so the rejection can only come
// from that change.
TEST(MidiLengthTest, DamagedFilesAreRejectedWithAReason) {
    const Bytes good = File(0, 480, {Track(Join({Note(0, 480), EndOfTrack()}))});
    Bytes truncated = good;
    // Cutting three bytes leaves the track chunk claiming more bytes than the file holds.
    truncated.resize(truncated.size() - 3);
    Bytes badHeader = good;
    // Only the first byte of the header's magic changes.
    badHeader[0] = 'R';
    Bytes noDivision = good;
    // Indexes 12 and 13 hold the header's division, which is now zero.
    noDivision[12] = noDivision[13] = 0;
    Bytes missingTrack = File(1, 480, {Track(EndOfTrack())});
    // The header now counts two tracks while only one track chunk follows.
    missingTrack[11] = 2;

    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"text", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'i', 'd', 'i'}},
        {"wrong magic", badHeader},
        {"truncated track", truncated},
        {"no tracks", File(0, 480, {})},
        {"division 0", noDivision},
        {"header names more tracks than the file has", missingTrack},
        {"running status with no status before it", File(0, 480, {Track({0x00, 60, 100})})},
        {"note cut short", File(0, 480, {Track({0x00, 0x90, 60})})},
        {"meta event longer than its track", File(0, 480, {Track({0x00, 0xFF, 0x01, 0x09, 'a'})})},
        {"delta time of five bytes",
         File(0, 480, {Track({0x81, 0x81, 0x81, 0x81, 0x01, 0xFF, 0x2F, 0})})},
        {"system real-time byte", File(0, 480, {Track({0x00, 0xF8})})},
    };
    // A rejection must also explain itself, so an empty problem text counts as a failure too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const kvsdl::MidiLength length = kvsdl::MeasureMidi(c.file);
        EXPECT_FALSE(length.valid);
        EXPECT_FALSE(length.problem.empty());
    }
}

// Each expected pair gives the bank first and the program second, and the list is compared in
// order, sorted and without repeats. Bank 128 stands for the drum kits that channel 10 (index 9)
// plays. A note-on of velocity 0 plays nothing, so it adds no preset.
TEST(MidiLengthTest, PresetsAreTheSoundsThePieceChoosesOrPlays) {
    using P = kvsdl::MidiPreset;
    const struct {
        const char* name;
        Bytes file;
        std::vector<P> presets;
    } cases[] = {
        {"a note before any program change plays program 0",
         File(0, 480, {Track(Join({Note(0, 10), EndOfTrack()}))}),
         {{0, 0}}},
        {"each channel's own program, sorted and once",
         File(0, 480,
              {Track(Join({Program(0, 40), Program(1, 5), NoteOn(0, 0, 10), NoteOn(1, 0, 10),
                           NoteOn(0, 0, 10), EndOfTrack()}))}),
         {{0, 5}, {0, 40}}},
        {"a program chosen but never played is loaded all the same",
         File(0, 480,
              {Track(Join({Program(0, 40), Program(0, 41), NoteOn(0, 0, 10), EndOfTrack()}))}),
         {{0, 40}, {0, 41}}},
        {"channel 10 plays drum kits, bank select picks the bank",
         File(1, 480,
              {Track(Join({Program(9, 16), NoteOn(9, 0, 10), EndOfTrack()})),
               Track(Join({Program(2, 3, 8), NoteOn(2, 0, 10), EndOfTrack()}))}),
         {{8, 3}, {128, 16}}},
        {"a note-on of velocity 0 is a note-off",
         File(0, 480, {Track(Join({Bytes{0x00, 0x91, 60, 0}, EndOfTrack()}))}),
         {}},
    };
    // The presets are compared only for valid files, since an invalid one stops the case first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const kvsdl::MidiLength length = kvsdl::MeasureMidi(c.file);
        ASSERT_TRUE(length.valid) << length.problem;
        EXPECT_EQ(length.presets, c.presets);
    }
}

} // namespace
