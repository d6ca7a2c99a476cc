/*
 * Measures a Standard MIDI File: its playing time in milliseconds, its tempo map, and the
 * bank-and-program pairs its program changes and notes use. MeasureMidi checks the header, then
 * walks each MTrk chunk with ReadTrack. Each walk goes through a bounds-checked Reader limited to
 * that chunk. All tracks' tempo changes merge into one tick-ordered map, and the time is summed
 * span by span. MidiTickAt runs that map the other way, turning a time into a tick, and needs the
 * MidiLength MeasureMidi returned.
 */
#include "platform/common/midi_length.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace kvsdl {

namespace {

// A cursor over a byte range; each read returns false instead of going past the end.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool AtEnd() const { return p_ >= end_; }
    size_t Left() const { return static_cast<size_t>(end_ - p_); }
    bool Byte(uint8_t& b) {
        if (p_ >= end_) return false;
        b = *p_++;
        return true;
    }
    bool Skip(size_t n) {
        if (Left() < n) return false;
        p_ += n;
        return true;
    }
    // Big-endian: bytes 00 00 01 E0 give 480.
    bool Number(int bytes, uint32_t& out) {
        out = 0;
        for (int i = 0; i < bytes; ++i) {
            uint8_t b;
            if (!Byte(b)) return false;
            out = (out << 8) | b;
        }
        return true;
    }
    // Seven bits a byte, with the high bit meaning more follow: 81 00 gives 128. Four bytes carry
    // at most 28 bits.
    bool Vlq(uint32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!Byte(b)) return false;
            out = (out << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false; // longer than the four bytes the format allows
    }
    const uint8_t* Here() const { return p_; }

  private:
    const uint8_t* p_;
    const uint8_t* end_;
};

MidiLength Fail(std::string problem) {
    MidiLength r;
    r.problem = std::move(problem);
    return r;
}

constexpr int kDrumChannel = 9;
constexpr int kDrumBank = 128;

// The sound each channel of one track plays with: the bank select (controller 0) and program
// change seen so far in that track; channel 10 always plays a drum kit.
struct Channels {
    // Zeroed, so a channel is bank 0, program 0 until the track says otherwise; each track starts
    // with its own Channels.
    std::array<int, 16> bank{};
    std::array<int, 16> program{};
    MidiPreset Of(int channel) const {
        return {channel == kDrumChannel ? kDrumBank : bank[channel], program[channel]};
    }
};

// Walks one track; returns its end tick, adds its tempo changes to `tempos` and the sounds its
// notes use to `presets`.
bool ReadTrack(Reader track, uint64_t& endTick, std::map<uint64_t, uint32_t>& tempos,
               std::set<MidiPreset>& presets) {
    uint64_t tick = 0;
    uint8_t running = 0;
    Channels channels;
    while (!track.AtEnd()) {
        uint32_t delta;
        uint8_t status;
        if (!track.Vlq(delta) || !track.Byte(status)) return false;
        tick += delta;
        if (status < 0xF0) {
            uint8_t data[2] = {0, 0};
            if (status < 0x80) { // running status: this byte is the first data byte
                // A data byte with no earlier channel status to repeat makes the track damaged.
                if (running == 0) return false;
                data[0] = status;
                status = running;
            } else {
                running = status;
                if (!track.Byte(data[0])) return false;
            }
            const int kind = status & 0xF0, channel = status & 0x0F;
            // Program change and channel pressure carry one data byte; the other channel messages
            // carry two.
            if (kind != 0xC0 && kind != 0xD0 && !track.Byte(data[1])) return false;
            if (kind == 0xC0) {
                // The synthesizer loads a sound when it is chosen, played or not.
                channels.program[channel] = data[0] & 0x7F;
                presets.insert(channels.Of(channel));
            }
            if (kind == 0xB0 && data[0] == 0) channels.bank[channel] = data[1] & 0x7F;
            // A note-on with velocity 0 acts as a note-off, so it adds no sound.
            if (kind == 0x90 && data[1] != 0) presets.insert(channels.Of(channel));
        } else if (status == 0xFF) {
            uint8_t type;
            uint32_t length;
            // The length is checked before Here() is read, so the three tempo bytes lie inside the
            // track.
            if (!track.Byte(type) || !track.Vlq(length) || track.Left() < length) return false;
            if (type == 0x51 && length == 3) {
                const uint8_t* d = track.Here();
                // Tempos are keyed by tick across all tracks, so a later track's tempo at the same
                // tick replaces an earlier one.
                tempos[tick] = (uint32_t{d[0]} << 16) | (uint32_t{d[1]} << 8) | d[2];
            }
            track.Skip(length);
            if (type == 0x2F) break; // end of track
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t length;
            if (!track.Vlq(length) || !track.Skip(length)) return false;
        } else {
            return false; // real-time and system common messages have no place in a file
        }
    }
    // The end tick is that of the end-of-track event, or of the last event when there is none.
    endTick = tick;
    return true;
}

} // namespace

MidiLength MeasureMidi(const std::vector<uint8_t>& bytes) {
    Reader file(bytes.data(), bytes.size());
    uint32_t id, headerLength, format, tracks, division;
    if (!file.Number(4, id) || id != 0x4D546864) return Fail("no MIDI header"); // "MThd"
    if (!file.Number(4, headerLength) || headerLength < 6 || !file.Number(2, format) ||
        !file.Number(2, tracks) || !file.Number(2, division) || !file.Skip(headerLength - 6))
        return Fail("damaged MIDI header");
    if (format > 2) return Fail("unknown MIDI format " + std::to_string(format));
    if (tracks == 0) return Fail("no tracks");
    // Zero ticks per quarter note, or SMPTE with zero ticks per frame, would divide by zero below.
    if ((division & 0x7FFF) == 0 || ((division & 0x8000) && (division & 0xFF) == 0))
        return Fail("damaged MIDI header");

    uint64_t lastTick = 0;
    std::map<uint64_t, uint32_t> tempos; // tick -> microseconds per quarter note
    std::set<MidiPreset> presets;
    uint32_t found = 0;
    // Chunks with other ids are skipped and not counted; reading stops once the header's count is
    // found, and later bytes are ignored.
    while (found < tracks && !file.AtEnd()) {
        uint32_t chunk, length;
        if (!file.Number(4, chunk) || !file.Number(4, length) || file.Left() < length)
            return Fail("truncated track " + std::to_string(found + 1));
        if (chunk == 0x4D54726B) { // "MTrk"
            uint64_t end = 0;
            if (!ReadTrack(Reader(file.Here(), length), end, tempos, presets))
                return Fail("damaged track " + std::to_string(found + 1));
            lastTick = std::max(lastTick, end);
            ++found;
        }
        file.Skip(length);
    }
    if (found < tracks) return Fail("missing tracks");

    MidiLength r;
    double ms = 0;
    if (division & 0x8000) { // SMPTE: frames per second times ticks per frame
        // The upper byte is the frame rate negated: 0xE7 gives 256 - 231 = 25 fps. With 0x28, 40
        // ticks per frame, that is 1000 ticks a second.
        const int fps = 256 - static_cast<int>(division >> 8);
        const int perFrame = static_cast<int>(division & 0xFF);
        if (fps <= 0) return Fail("damaged MIDI header");
        ms = static_cast<double>(lastTick) * 1000.0 / (fps * perFrame);
        r.smpteTicksPerSecond = static_cast<double>(fps) * perFrame;
    } else {
        r.division = division;
        r.tempos.assign(tempos.begin(), tempos.end());
        uint64_t tick = 0;
        uint32_t tempo = 500000; // 120 beats a minute until the file says otherwise
        // Each span is timed at the tempo in force at its start, as ticks times microseconds per
        // quarter / 1000 / division. For example, 960 ticks at 500000 with division 480 is 1000
        // ms. Changes at or after the last tick add nothing.
        for (const auto& [at, value] : tempos) {
            if (at >= lastTick) break;
            ms += static_cast<double>(at - tick) * tempo / 1000.0 / division;
            tick = at;
            tempo = value;
        }
        ms += static_cast<double>(lastTick - tick) * tempo / 1000.0 / division;
    }
    r.valid = true;
    // Capped at 4e9 to stay below the uint32_t maximum.
    r.milliseconds = static_cast<uint32_t>(std::min(ms, 4.0e9));
    r.presets.assign(presets.begin(), presets.end());
    return r;
}

uint64_t MidiTickAt(const MidiLength& piece, uint32_t milliseconds) {
    // A zero division marks SMPTE timing, since MeasureMidi sets division only for ticks per
    // quarter note.
    if (piece.division == 0)
        return static_cast<uint64_t>(milliseconds * piece.smpteTicksPerSecond / 1000.0);
    double left = milliseconds; // still to go, ms
    uint64_t tick = 0;
    uint32_t tempo = 500000;
    for (const auto& [at, value] : piece.tempos) {
        const double span = static_cast<double>(at - tick) * tempo / 1000.0 / piece.division;
        // The walk stops in the span where the time falls, and the remainder is converted at that
        // span's tempo: 1000 ms at 500000 with division 480 is 960 ticks.
        if (span >= left) break;
        left -= span;
        tick = at;
        tempo = value;
    }
    return tick + static_cast<uint64_t>(left * 1000.0 * piece.division / tempo);
}

} // namespace kvsdl
