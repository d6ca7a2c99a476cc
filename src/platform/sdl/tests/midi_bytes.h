#pragma once
// Builds small standard MIDI files, and a wave file, byte by byte for the tests.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace midibytes {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

inline Bytes Be(uint32_t value, int bytes) {
    Bytes b;
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return b;
}

inline Bytes Vlq(uint32_t v) {
    Bytes b{static_cast<uint8_t>(v & 0x7F)};
    while (v >>= 7)
        b.insert(b.begin(), static_cast<uint8_t>((v & 0x7F) | 0x80));
    return b;
}

inline Bytes Track(const Bytes& events) {
    Bytes t{'M', 'T', 'r', 'k'};
    Append(t, Be(static_cast<uint32_t>(events.size()), 4));
    Append(t, events);
    return t;
}

inline Bytes File(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks) {
    Bytes f{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    Append(f, Be(format, 2));
    Append(f, Be(static_cast<uint32_t>(tracks.size()), 2));
    Append(f, Be(division, 2));
    for (const Bytes& t : tracks)
        Append(f, t);
    return f;
}

// A note that starts `delta` ticks after the previous event and lasts `length` ticks.
inline Bytes Note(uint32_t delta, uint32_t length) {
    Bytes e = Vlq(delta);
    Append(e, {0x90, 60, 100});
    Append(e, Vlq(length));
    Append(e, {0x80, 60, 0});
    return e;
}

inline Bytes Tempo(uint32_t delta, uint32_t microsPerQuarter) {
    Bytes e = Vlq(delta);
    Append(e, {0xFF, 0x51, 3});
    Append(e, Be(microsPerQuarter, 3));
    return e;
}

inline Bytes EndOfTrack(uint32_t delta = 0) {
    Bytes e = Vlq(delta);
    Append(e, {0xFF, 0x2F, 0});
    return e;
}

inline Bytes Join(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& p : parts)
        Append(all, p);
    return all;
}

// A program change (or, with `bank`, a bank select first) on `channel`.
inline Bytes Program(uint8_t channel, uint8_t program, int bank = -1) {
    Bytes e;
    if (bank >= 0) {
        e = Vlq(0);
        Append(e, {static_cast<uint8_t>(0xB0 | channel), 0, static_cast<uint8_t>(bank)});
    }
    Append(e, Vlq(0));
    Append(e, {static_cast<uint8_t>(0xC0 | channel), program});
    return e;
}

// A note on `channel` that starts `delta` ticks after the previous event and lasts `length`.
inline Bytes NoteOn(uint8_t channel, uint32_t delta, uint32_t length, uint8_t key = 60) {
    Bytes e = Vlq(delta);
    Append(e, {static_cast<uint8_t>(0x90 | channel), key, 100});
    Append(e, Vlq(length));
    Append(e, {static_cast<uint8_t>(0x80 | channel), key, 0});
    return e;
}

// Half a second of a square wave at full scale (44100 Hz, 16-bit mono) as a WAV file; the wave
// turns over every period / 2 samples.
inline Bytes SquareWave(int period = 100) {
    std::vector<int16_t> samples(22050);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / static_cast<size_t>(period / 2)) % 2 ? -32767 : 32767;
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    Bytes wave = {'R', 'I', 'F', 'F'};
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            wave.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    le(36 + bytes, 4);
    Append(wave, {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(16, 4), le(1, 2), le(1, 2), le(44100, 4), le(88200, 4), le(2, 2), le(16, 2);
    Append(wave, {'d', 'a', 't', 'a'});
    le(bytes, 4);
    for (int16_t v : samples)
        le(static_cast<uint16_t>(v), 2);
    return wave;
}

} // namespace midibytes
