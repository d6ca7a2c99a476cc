/*
 * Serialises a Song as a format-1 Standard MIDI File. EncodeSong first builds a conductor track
 * with the title, time signature and tempo changes. It then builds one track per part: the part's
 * name, a controller and program set-up at tick 0, and its notes once ResolveOverlaps has cut
 * overlapping same-pitch notes. Each event list goes to EncodeTrack, which sorts by tick and
 * order, writes delta times with running status, and wraps the result in an MTrk chunk. The tracks
 * follow an MThd header, and a malformed song throws std::logic_error.
 */
#include "audio/midi_file.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace assetgen::midi {
namespace {

struct Event {
    int64_t tick;
    int order; // at one tick: note-offs, then set-up, then note-ons, so repeated notes restrike
    std::vector<uint8_t> bytes;
};

// Writes value in 7-bit groups, most significant first, with the high bit set on all but the last
// byte; ten bytes cover 64 bits. Example: 200 is 1 * 128 + 72, written as 0x81 0x48.
void PutVarLen(std::vector<uint8_t>& out, uint64_t value) {
    uint8_t buf[10];
    int n = 0;
    buf[n++] = static_cast<uint8_t>(value & 0x7F);
    while ((value >>= 7) != 0)
        buf[n++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
    while (n > 0)
        out.push_back(buf[--n]);
}

// Big-endian, as SMF chunk lengths and header fields are.
void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutBE16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// A meta event is 0xFF, its type, the text length as a variable-length number, then the text
// bytes.
std::vector<uint8_t> MetaText(uint8_t type, const std::string& text) {
    std::vector<uint8_t> b{0xFF, type};
    PutVarLen(b, text.size());
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// Serialises the events, ending with end-of-track at endTick. Channel messages share running
// status; meta events cancel it, as the SMF rules say.
std::vector<uint8_t> EncodeTrack(std::vector<Event> events, int64_t endTick) {
    // The stable sort keeps insertion order among events with equal tick and order, so the set-up
    // controllers stay ahead of the program change.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<uint8_t> data;
    int64_t now = 0;
    // -1 matches no status byte, so the first channel message writes its status.
    int running = -1;
    for (const Event& e : events) {
        if (e.tick > endTick) throw std::logic_error("MIDI event after the end of the song");
        // Delta time, in ticks, from the previous event.
        PutVarLen(data, static_cast<uint64_t>(e.tick - now));
        now = e.tick;
        const uint8_t status = e.bytes.front();
        if (status >= 0xF0) {
            running = -1;
            data.insert(data.end(), e.bytes.begin(), e.bytes.end());
        } else if (status == running) {
            data.insert(data.end(), e.bytes.begin() + 1, e.bytes.end());
        } else {
            running = status;
            data.insert(data.end(), e.bytes.begin(), e.bytes.end());
        }
    }
    // End of track is placed at endTick, so every track lasts the whole song even when its last
    // event comes earlier.
    PutVarLen(data, static_cast<uint64_t>(endTick - now));
    data.insert(data.end(), {0xFF, 0x2F, 0x00});

    // The chunk length counts only the data after the eight-byte chunk header.
    std::vector<uint8_t> chunk{'M', 'T', 'r', 'k'};
    PutBE32(chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

// Cuts a note short where the same pitch strikes again before it ends: one key cannot sound
// twice, and an overlap would leave note-on/note-off pairs unbalanced.
std::vector<Note> ResolveOverlaps(std::vector<Note> notes) {
    // The stable sort keeps input order among notes that start together, and that order decides
    // which of them is dropped below.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.start < b.start; });
    std::map<int, size_t> lastByPitch;
    std::vector<bool> dropped(notes.size(), false);
    for (size_t i = 0; i < notes.size(); ++i) {
        auto it = lastByPitch.find(notes[i].pitch);
        if (it != lastByPitch.end()) {
            Note& prev = notes[it->second];
            // Example: a note at 0 lasting 8 ticks and the same pitch struck at 4 leaves the first
            // note 4 ticks long. If the second strike is also at 0, the earlier note's length
            // becomes 0 and it is dropped.
            if (prev.start + prev.length > notes[i].start) {
                prev.length = notes[i].start - prev.start;
                if (prev.length <= 0) dropped[it->second] = true;
            }
        }
        // Only the latest note of each pitch is compared, since earlier ones have already been cut
        // to end before it starts.
        lastByPitch[notes[i].pitch] = i;
    }
    std::vector<Note> kept;
    for (size_t i = 0; i < notes.size(); ++i)
        if (!dropped[i]) kept.push_back(notes[i]);
    return kept;
}

// Control change on the channel. The value is clamped into 0..127, so an out-of-range pan, reverb
// or chorus is pinned rather than rejected.
std::vector<uint8_t> Controller(int channel, int number, int value) {
    return {static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(number),
            static_cast<uint8_t>(std::clamp(value, 0, 127))};
}

} // namespace

std::vector<uint8_t> EncodeSong(const Song& song) {
    if (song.lengthTicks <= 0) throw std::logic_error("song '" + song.title + "' has no length");
    if (song.tempi.empty() || song.tempi.front().tick != 0)
        throw std::logic_error("song '" + song.title + "' needs a tempo at tick 0");

    std::vector<std::vector<uint8_t>> tracks;

    std::vector<Event> conductor;
    // Both go at order 0, ahead of the tempo events at tick 0.
    conductor.push_back({0, 0, MetaText(0x03, song.title)});
    // Time signature: beatsPerBar over 2^2 = 4, 24 MIDI clocks per click, and 8 thirty-seconds per
    // quarter.
    conductor.push_back(
        {0, 0, {0xFF, 0x58, 0x04, static_cast<uint8_t>(song.beatsPerBar), 2, 24, 8}});
    for (const TempoChange& t : song.tempi) {
        // Microseconds per quarter note, so 120 bpm gives 500000, written as three big-endian
        // bytes.
        const auto usPerQuarter = static_cast<uint32_t>(std::lround(60'000'000.0 / t.bpm));
        conductor.push_back(
            {t.tick,
             1,
             {0xFF, 0x51, 0x03, static_cast<uint8_t>(usPerQuarter >> 16),
              static_cast<uint8_t>(usPerQuarter >> 8), static_cast<uint8_t>(usPerQuarter)}});
    }
    tracks.push_back(EncodeTrack(std::move(conductor), song.lengthTicks));

    for (const Part& part : song.parts) {
        if (part.channel < 0 || part.channel > 15)
            throw std::logic_error("part '" + part.name + "' has a bad channel");
        const int ch = part.channel;
        std::vector<Event> ev;
        ev.push_back({0, 1, MetaText(0x03, part.name)});
        // A full set-up at tick 0 so every loop pass and every piece starts from the same state.
        ev.push_back({0, 1, Controller(ch, 121, 0)});
        // Bank select MSB and LSB (controllers 0 and 32) are both set to 0 ahead of the program
        // change, so the program is taken from that bank.
        ev.push_back({0, 1, Controller(ch, 0, 0)});
        ev.push_back({0, 1, Controller(ch, 32, 0)});
        ev.push_back({0,
                      1,
                      {static_cast<uint8_t>(0xC0 | ch),
                       static_cast<uint8_t>(std::clamp(part.program, 0, 127))}});
        // Scales channel volume by levelDb on the 40·log10 curve that General MIDI uses for
        // volume. Example: volume 100 at -6 dB gives 100 * 10^-0.15 ≈ 71.
        const long volume = std::lround(part.volume * std::pow(10.0, song.levelDb / 40));
        if (part.volume < 0 || volume > 127)
            throw std::logic_error("part '" + part.name + "' of '" + song.title +
                                   "' has a channel volume out of range");
        ev.push_back({0, 1, Controller(ch, 7, static_cast<int>(volume))});
        // Expression (11) is fully open, so only controller 7 sets the level. Controller 10 is
        // pan, 91 reverb send and 93 chorus send.
        ev.push_back({0, 1, Controller(ch, 11, 127)});
        ev.push_back({0, 1, Controller(ch, 10, part.pan)});
        ev.push_back({0, 1, Controller(ch, 91, part.reverb)});
        ev.push_back({0, 1, Controller(ch, 93, part.chorus)});

        // Notes are checked after overlap resolution, so a cut note is checked at its shortened
        // length, and one cut to nothing is already gone.
        for (const Note& n : ResolveOverlaps(part.notes)) {
            if (n.pitch < 0 || n.pitch > 127)
                throw std::logic_error("part '" + part.name + "' has a pitch out of range");
            if (n.start < 0 || n.length <= 0 || n.start + n.length > song.lengthTicks)
                throw std::logic_error("part '" + part.name + "' of '" + song.title +
                                       "' has a note outside the song");
            const auto status = static_cast<uint8_t>(0x90 | ch);
            const auto pitch = static_cast<uint8_t>(n.pitch);
            // Velocity is kept at least 1, because a note-on with velocity 0 would be read as a
            // note-off.
            ev.push_back({n.start,
                          2,
                          {status, pitch, static_cast<uint8_t>(std::clamp(n.velocity, 1, 127))}});
            // Note-on with velocity 0 ends the note and keeps running status.
            ev.push_back({n.start + n.length, 0, {status, pitch, 0}});
        }
        tracks.push_back(EncodeTrack(std::move(ev), song.lengthTicks));
    }

    // Header chunk: data length 6, then format 1 (simultaneous tracks), the track count and ticks
    // per quarter note.
    std::vector<uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    PutBE16(out, 1);
    PutBE16(out, static_cast<uint16_t>(tracks.size()));
    PutBE16(out, kTicksPerQuarter);
    for (const auto& t : tracks)
        out.insert(out.end(), t.begin(), t.end());
    return out;
}

} // namespace assetgen::midi
