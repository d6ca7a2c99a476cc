/*
 * Checks MeasureMidi against MIDI files built byte by byte. The helpers encode big-endian numbers,
 * variable-length quantities, and header, track and event chunks. The first test traces each
 * well-formed case to its expected milliseconds. The second test damages files in one way each and
 * expects a rejection with a non-empty reason.
 */
#include "midi_length.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Writes the lowest `bytes` bytes of `value`, most significant first, as MIDI chunk headers store
// them.
Bytes Be(uint32_t value, int bytes) {
    Bytes b;
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return b;
}

// Writes seven bits per byte with the most significant group first, setting the top bit on every
// byte but the last. For example, 960 becomes 0x87 0x40.
Bytes Vlq(uint32_t v) {
    Bytes b{static_cast<uint8_t>(v & 0x7F)};
    while (v >>= 7)
        b.insert(b.begin(), static_cast<uint8_t>((v & 0x7F) | 0x80));
    return b;
}

// Wraps the events as an MTrk chunk with a 4-byte length, so the reader can skip to the next
// chunk.
Bytes Track(const Bytes& events) {
    Bytes t{'M', 'T', 'r', 'k'};
    Append(t, Be(static_cast<uint32_t>(events.size()), 4));
    Append(t, events);
    return t;
}

// Writes the MThd header: length 6, then format, track count and division, each in 2 bytes. The
// tracks follow.
Bytes File(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks) {
    Bytes f{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    Append(f, Be(format, 2));
    Append(f, Be(static_cast<uint32_t>(tracks.size()), 2));
    Append(f, Be(division, 2));
    for (const Bytes& t : tracks)
        Append(f, t);
    return f;
}

// A note that starts `delta` ticks after the previous event and lasts `length` ticks.
Bytes Note(uint32_t delta, uint32_t length) {
    // Note-on of key 60 at velocity 100, then its note-off `length` ticks later, which is what
    // advances the track's time.
    Bytes e = Vlq(delta);
    Append(e, {0x90, 60, 100});
    Append(e, Vlq(length));
    Append(e, {0x80, 60, 0});
    return e;
}

// Tempo meta event (type 0x51) with a 3-byte microseconds-per-quarter value.
Bytes Tempo(uint32_t delta, uint32_t microsPerQuarter) {
    Bytes e = Vlq(delta);
    Append(e, {0xFF, 0x51, 3});
    Append(e, Be(microsPerQuarter, 3));
    return e;
}

Bytes EndOfTrack(uint32_t delta = 0) {
    Bytes e = Vlq(delta);
    Append(e, {0xFF, 0x2F, 0});
    return e;
}

Bytes Join(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& p : parts)
        Append(all, p);
    return all;
}

TEST(MidiLengthTest, LengthsOfWellFormedFiles) {
    // Running status: the second note-on and both note-offs omit their status byte.
    const Bytes running = {0x00, 0x90, 60,  100,  0x83, 0x60, 60, 0,
                           0x00, 64,   100, 0x83, 0x60, 64,   0};
    // A system-exclusive message and a text event are skipped by their lengths.
    const Bytes sysexAndText = {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7,
                                0x00, 0xFF, 0x01, 0x02, 'h',  'i'};
    Bytes withUnknownChunk = File(0, 480, {});
    // Byte 11 is the low byte of the header's track count; File wrote 0 there because no tracks
    // were passed.
    withUnknownChunk[11] = 1; // one track, after a chunk the reader does not know
    Append(withUnknownChunk, {'X', 'x', 'x', 'x', 0, 0, 0, 2, 1, 2});
    Append(withUnknownChunk, Track(Join({Note(0, 960), EndOfTrack()})));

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
    // At the default tempo of half a second per quarter and 480 ticks per quarter, 1920 ticks give
    // 2000 ms. In the doubled-tempo case, 480 ticks take 500 ms and 960 ticks at 250000 also take
    // 500 ms. Division 0xE728 means 25 frames of 40 ticks, so 1000 ticks a second and 2000 ticks
    // last 2000 ms.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const kvsdl::MidiLength length = kvsdl::MeasureMidi(c.file);
        EXPECT_TRUE(length.valid) << length.problem;
        EXPECT_EQ(length.milliseconds, c.ms);
    }
}

TEST(MidiLengthTest, DamagedFilesAreRejectedWithAReason) {
    const Bytes good = File(0, 480, {Track(Join({Note(0, 480), EndOfTrack()}))});
    Bytes truncated = good;
    truncated.resize(truncated.size() - 3);
    Bytes badHeader = good;
    badHeader[0] = 'R';
    Bytes noDivision = good;
    // Bytes 12 and 13 hold the division; zero ticks per quarter cannot be turned into time.
    noDivision[12] = noDivision[13] = 0;
    Bytes missingTrack = File(1, 480, {Track(EndOfTrack())});
    // The header claims two tracks while only one follows it.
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
    // Each case must fail and also explain why; SCOPED_TRACE names the failing case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const kvsdl::MidiLength length = kvsdl::MeasureMidi(c.file);
        EXPECT_FALSE(length.valid);
        EXPECT_FALSE(length.problem.empty());
    }
}

} // namespace
