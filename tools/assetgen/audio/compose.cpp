/*
 * Turns text written in code into notes appended to a midi::Part: melodies, chord progressions,
 * and step patterns for bass, chords, arpeggios and drums. Progression parses bars into Chords
 * with absolute start ticks. Bass, Comp and Arp then walk that chord list one sixteenth at a time,
 * from the first chord's start to the last chord's end. They cycle their compacted pattern and
 * look up the sounding chord by tick. Pad and Comp carry the previous voicing forward so each new
 * chord is voiced near it, while Melody and Drums work from a start tick on their own. Malformed
 * text throws std::logic_error through Fail, quoting the offending text.
 */
#include "audio/compose.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

namespace assetgen::compose {
namespace {

// The pieces are constant data in code, so a malformed one is a programming mistake.
[[noreturn]] void Fail(const std::string& what, std::string_view text) {
    throw std::logic_error(what + " in \"" + std::string(text) + "\"");
}

// Splits on runs of spaces and drops empty words, so "  C  G " gives {"C", "G"}. The views point
// into text and are only valid while the caller's text lives.
std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ')
            ++j;
        if (j > i) words.push_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

// Spaces only group steps for the eye, so "R-.. 5-.." becomes "R-..5-..". Callers index the result
// modulo its size, so an empty result has to be rejected here.
std::string Compact(std::string_view pattern) {
    std::string s;
    for (char c : pattern)
        if (c != ' ') s += c;
    if (s.empty()) Fail("empty pattern", pattern);
    return s;
}

// Parses a note letter with an optional accidental; returns the pitch class and advances pos.
int ParsePitchClass(std::string_view text, size_t& pos) {
    static constexpr int kLetters[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    if (pos >= text.size() || text[pos] < 'A' || text[pos] > 'G') Fail("bad note name", text);
    int pc = kLetters[text[pos] - 'A'];
    ++pos;
    if (pos < text.size() && text[pos] == '#') {
        ++pc;
        ++pos;
    } else if (pos < text.size() && text[pos] == 'b') {
        --pc;
        ++pos;
    }
    // Adding 12 before the modulo keeps Cb at 11 rather than -1, and B# wraps from 12 to 0.
    return (pc + 12) % 12;
}

std::vector<int> ChordIntervals(std::string_view quality, std::string_view text) {
    // The intervals are ascending semitones above the root. 14 is a ninth, which VoiceTones and
    // Arp reduce modulo 12.
    static const std::map<std::string_view, std::vector<int>> kQualities = {
        {"", {0, 4, 7}},
        {"m", {0, 3, 7}},
        {"7", {0, 4, 7, 10}},
        {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}},
        {"sus4", {0, 5, 7}},
        {"sus2", {0, 2, 7}},
        {"7sus4", {0, 5, 7, 10}},
        {"dim", {0, 3, 6}},
        {"dim7", {0, 3, 6, 9}},
        {"m7b5", {0, 3, 6, 10}},
        {"aug", {0, 4, 8}},
        {"5", {0, 7}},
        {"6", {0, 4, 7, 9}},
        {"m6", {0, 3, 7, 9}},
        {"add9", {0, 4, 7, 14}},
        {"madd9", {0, 3, 7, 14}},
        {"m9", {0, 3, 7, 10, 14}},
        {"maj9", {0, 4, 7, 11, 14}},
    };
    auto it = kQualities.find(quality);
    if (it == kQualities.end()) Fail("unknown chord quality", text);
    return it->second;
}

// Splits a name such as "Am7/G" into root A (9), quality "m7" and bass G (7). Without a slash the
// quality runs to the end of the name and the bass is the root. Any text left after the bass note
// fails.
Chord ParseChord(std::string_view text) {
    Chord c;
    size_t pos = 0;
    c.root = ParsePitchClass(text, pos);
    const size_t slash = text.find('/', pos);
    const std::string_view quality =
        text.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    c.intervals = ChordIntervals(quality, text);
    c.bass = c.root;
    if (slash != std::string_view::npos) {
        size_t bpos = slash + 1;
        c.bass = ParsePitchClass(text, bpos);
        if (bpos != text.size()) Fail("bad bass note", text);
    }
    return c;
}

// Linear search for the chord whose half-open span [start, start + length) holds tick. A tick in
// no span throws.
const Chord& ChordAt(const std::vector<Chord>& chords, int64_t tick) {
    for (const Chord& c : chords)
        if (tick >= c.start && tick < c.start + c.length) return c;
    throw std::logic_error("no chord at a pattern step");
}

// Lowest pitch at or above floor with the given pitch class.
int PitchAtOrAbove(int pitchClass, int floor) {
    // Example: pitch class 9 (A) with floor 40. 40 % 12 is 4, and (9 - 4 + 12) % 12 is 5, giving
    // 45. If floor already has the pitch class, floor itself is returned.
    int p = floor + ((pitchClass - floor % 12) + 12) % 12;
    return p;
}

// Louder on the bar and the beats, softer on the off-sixteenths: keeps parts from sounding
// like a sequencer grid with one velocity.
int PositionAccent(int64_t tickInBar) {
    // Callers pass the offset within a sixteen-step bar, measured from their own start tick, so 0
    // is the downbeat.
    if (tickInBar == 0) return 6;
    if (tickInBar % midi::kTicksPerQuarter == 0) return 3;
    if (tickInBar % (midi::kTicksPerQuarter / 2) == 0) return 0;
    return -5;
}

int Velocity(int base, int delta) {
    return std::clamp(base + delta, 1, 127);
}

// How many '-' follow step i, stopping at the end of the chord.
int64_t HeldLength(const std::string& pat, int64_t step, int64_t tick, const Chord& chord) {
    // Counts the struck step itself, then one more step per following '-'. The index wraps like
    // the callers' pattern index, so a hold can run across the pattern's end. Example: "R--." at
    // step 0 gives three steps, unless the chord ends sooner.
    int64_t len = kStep;
    int64_t k = step + 1;
    while (tick + len < chord.start + chord.length &&
           pat[static_cast<size_t>(k % static_cast<int64_t>(pat.size()))] == '-') {
        len += kStep;
        ++k;
    }
    return len;
}

// Chord tones to voice, root first; the fifth goes first when there are too many, the root is
// doubled when there are too few.
std::vector<int> VoiceTones(const Chord& c, int voices) {
    // Intervals are reduced to pitch classes, so a ninth (14) becomes root + 2.
    std::vector<int> tones;
    for (int iv : c.intervals)
        tones.push_back((c.root + iv) % 12);
    // The size > 2 guard keeps a power chord's fifth. Example: m9 in three voices loses its fifth,
    // then its ninth is popped, leaving root, minor third and seventh.
    if (static_cast<int>(tones.size()) > voices && tones.size() > 2) {
        auto fifth = std::find(tones.begin(), tones.end(), (c.root + 7) % 12);
        if (fifth != tones.end()) tones.erase(fifth);
    }
    while (static_cast<int>(tones.size()) > voices)
        tones.pop_back();
    // A chord with too few tones, such as a power chord in four voices, is filled with extra
    // roots.
    while (static_cast<int>(tones.size()) < voices)
        tones.push_back(c.root);
    return tones;
}

// Picks the inversion closest to the previous voicing so chord changes move smoothly.
std::vector<int> Voice(const Chord& c, int low, int voices, const std::vector<int>& prev) {
    // Each rotation of the tones is stacked strictly upwards from low, each tone at the first
    // matching pitch above the one before, giving one candidate per inversion. Example: C major
    // with low 60 gives 60 64 67 for rotation 0 and 64 67 72 for rotation 1.
    const std::vector<int> tones = VoiceTones(c, voices);
    std::vector<int> best;
    long bestCost = 0;
    for (size_t rot = 0; rot < tones.size(); ++rot) {
        std::vector<int> cand;
        int p = low - 1;
        for (size_t i = 0; i < tones.size(); ++i)
            cand.push_back(p = PitchAtOrAbove(tones[(rot + i) % tones.size()], p + 1));
        // The cost is the summed semitone movement of each voice from prev. Ties keep the earlier
        // rotation, because only a strictly lower cost replaces best.
        long cost = 0;
        if (prev.size() == cand.size()) {
            for (size_t i = 0; i < cand.size(); ++i)
                cost += std::labs(cand[i] - prev[i]);
        } else {
            // With an empty prev, or one of another size, rotation 0 costs 0 and wins.
            cost = rot == 0 ? 0 : 1; // no previous chord: root position
        }
        if (best.empty() || cost < bestCost) {
            best = cand;
            bestCost = cost;
        }
    }
    return best;
}

void AddNote(midi::Part& part, int64_t start, int64_t length, int pitch, int velocity) {
    part.notes.push_back({start, length, pitch, velocity});
}

// Shortens a note by a hair so repeated strikes are heard as separate notes.
int64_t Gated(int64_t length) {
    // Notes longer than one step lose a quarter step. Notes of one step or less keep four fifths
    // of their length, so even a single sixteenth leaves a gap before the next strike.
    return length > kStep ? length - kStep / 4 : length * 4 / 5;
}

} // namespace

// Only one octave digit is read, so octaves run 0..9, and C4 gives (4 + 1) * 12 + 0 = 60.
int ParsePitch(std::string_view name) {
    size_t pos = 0;
    const int pc = ParsePitchClass(name, pos);
    const std::string_view octave = name.substr(pos);
    if (octave.empty() || octave.size() > 1 || octave[0] < '0' || octave[0] > '9')
        Fail("bad octave", name);
    // Pitch classes wrap, so Cb and B# need the octave corrected by the accidental.
    int pitch = (octave[0] - '0' + 1) * 12 + pc;
    // pos == 2 means an accidental was read. Cb4 first gives 5 * 12 + 11 = 71, which is an octave
    // too high, so it becomes 59 (B3).
    if (name[0] == 'C' && pos == 2 && name[1] == 'b') pitch -= 12;
    // B#3 first gives 48 from pitch class 0 and is lifted to 60 (C4).
    if (name[0] == 'B' && pos == 2 && name[1] == '#') pitch += 12;
    return pitch;
}

// Each '|'-separated bar starts barTicks after the previous one, and its chords split the bar
// evenly. Example: "C | F G" with start 0 and barTicks 1920 gives C at 0 for 1920, then F at 1920
// and G at 2880, each for 960.
std::vector<Chord> Progression(std::string_view text, int64_t start, int64_t barTicks) {
    std::vector<Chord> chords;
    int64_t barStart = start;
    size_t pos = 0;
    // The loop runs once more after the last '|' (pos == size). So a trailing '|', or empty text,
    // yields an empty bar and fails, as does a bar whose chord count does not divide barTicks.
    while (pos <= text.size()) {
        size_t end = text.find('|', pos);
        if (end == std::string_view::npos) end = text.size();
        const auto names = SplitWords(text.substr(pos, end - pos));
        if (names.empty() || barTicks % static_cast<int64_t>(names.size()) != 0)
            Fail("bad bar", text);
        const int64_t len = barTicks / static_cast<int64_t>(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            Chord c = ParseChord(names[i]);
            c.start = barStart + static_cast<int64_t>(i) * len;
            c.length = len;
            chords.push_back(std::move(c));
        }
        barStart += barTicks;
        pos = end + 1;
    }
    return chords;
}

int64_t Melody(midi::Part& part, int64_t start, std::string_view text, int64_t barTicks,
               int velocity, int transpose, double gate) {
    int64_t tick = start;
    // The length carries over between notes and starts at four sixteenths; a word without ':'
    // reuses the last length given.
    int64_t steps = 4;
    for (std::string_view word : SplitWords(text)) {
        if (word == "|") {
            // A bar line only checks alignment: the ticks elapsed since start must be a whole
            // number of bars.
            if ((tick - start) % barTicks != 0) Fail("bar does not add up", text);
            continue;
        }
        bool accent = false;
        // Words are never empty here, because SplitWords drops empty ones.
        if (word.front() == '>') {
            accent = true;
            word.remove_prefix(1);
        }
        const size_t colon = word.find(':');
        const std::string_view name = word.substr(0, colon);
        if (colon != std::string_view::npos) {
            // atoi gives 0 for text that is not a number, and the check below rejects it.
            steps = std::atoi(std::string(word.substr(colon + 1)).c_str());
            if (steps <= 0) Fail("bad length", text);
        }
        const int64_t len = steps * kStep;
        if (name != "r") {
            const int pitch = ParsePitch(name) + transpose;
            // The '>' accent adds 14 on top of the bar-position accent, and that position is taken
            // relative to start.
            const int vel =
                Velocity(velocity, PositionAccent((tick - start) % barTicks) + (accent ? 14 : 0));
            // The sounding length is the step length times gate, but never less than half a step.
            // The next note still starts after the full length.
            const auto held = std::max<int64_t>(kStep / 2, static_cast<int64_t>(len * gate));
            AddNote(part, tick, held, pitch, vel);
        }
        tick += len;
    }
    return tick;
}

void Bass(midi::Part& part, const std::vector<Chord>& chords, std::string_view pattern, int lowest,
          int velocity) {
    const std::string pat = Compact(pattern);
    const int64_t begin = chords.front().start;
    const int64_t end = chords.back().start + chords.back().length;
    // Walks every sixteenth of the progression. '.' and '-' strike nothing; a '-' is absorbed by
    // the HeldLength of the struck step before it.
    for (int64_t step = 0, tick = begin; tick < end; ++step, tick += kStep) {
        const char sym = pat[static_cast<size_t>(step % static_cast<int64_t>(pat.size()))];
        if (sym == '.' || sym == '-') continue;
        const Chord& c = ChordAt(chords, tick);
        // 3, 5 and 7 are measured from the root at or above lowest, while R and 8 use the slash
        // bass. So in a slash chord a chord tone can land below R.
        const int root = PitchAtOrAbove(c.root, lowest);
        // Returns the first wanted interval the chord contains, else fallback. For '3', a minor
        // chord yields 3, a sus4 yields 5, and a chord with none of these gets the major third, 4.
        auto interval = [&](std::initializer_list<int> wanted, int fallback) {
            for (int w : wanted)
                if (std::find(c.intervals.begin(), c.intervals.end(), w) != c.intervals.end())
                    return w;
            return fallback;
        };
        int pitch = 0;
        switch (sym) {
        case 'R':
            pitch = PitchAtOrAbove(c.bass, lowest);
            break;
        case '8':
            pitch = PitchAtOrAbove(c.bass, lowest) + 12;
            break;
        case '3':
            pitch = root + interval({3, 4, 5, 2}, 4);
            break;
        case '5':
            pitch = root + interval({7, 6, 8}, 7);
            break;
        case '7':
            // A chord without any seventh gets the root an octave up (12).
            pitch = root + interval({10, 11, 9}, 12);
            break;
        default:
            Fail("bad bass step", pattern);
        }
        const int64_t len = HeldLength(pat, step, tick, c);
        // The accent position is taken modulo 16 steps from the first chord, so every bar is
        // treated as sixteen sixteenths, whatever barTicks the progression used.
        AddNote(part, tick, Gated(len), pitch,
                Velocity(velocity, PositionAccent((tick - begin) % (16 * kStep))));
    }
}

// Each chord sounds for its whole span, voiced against the voicing before it.
void Pad(midi::Part& part, const std::vector<Chord>& chords, int low, int voices, int velocity) {
    std::vector<int> prev;
    for (const Chord& c : chords) {
        prev = Voice(c, low, voices, prev);
        for (int p : prev)
            AddNote(part, c.start, c.length, p, velocity);
    }
}

void Comp(midi::Part& part, const std::vector<Chord>& chords, std::string_view pattern, int low,
          int voices, int velocity) {
    const std::string pat = Compact(pattern);
    const int64_t begin = chords.front().start;
    const int64_t end = chords.back().start + chords.back().length;
    std::vector<int> voicing;
    const Chord* voiced = nullptr;
    for (int64_t step = 0, tick = begin; tick < end; ++step, tick += kStep) {
        const char sym = pat[static_cast<size_t>(step % static_cast<int64_t>(pat.size()))];
        if (sym == '.' || sym == '-') continue;
        if (sym != 'x' && sym != 'X') Fail("bad chord step", pattern);
        const Chord& c = ChordAt(chords, tick);
        // Re-voices only when the sounding chord changes, compared by its address in chords.
        // Strikes within one chord reuse the voicing, and the next chord is voiced near it.
        if (voiced != &c) {
            voicing = Voice(c, low, voices, voicing);
            voiced = &c;
        }
        const int64_t len = HeldLength(pat, step, tick, c);
        const int vel = Velocity(velocity, PositionAccent((tick - begin) % (16 * kStep)) +
                                               (sym == 'X' ? 14 : 0));
        for (int p : voicing)
            AddNote(part, tick, Gated(len), p, vel);
    }
}

void Arp(midi::Part& part, const std::vector<Chord>& chords, std::string_view pattern, int low,
         int velocity) {
    const std::string pat = Compact(pattern);
    const int64_t begin = chords.front().start;
    const int64_t end = chords.back().start + chords.back().length;
    for (int64_t step = 0, tick = begin; tick < end; ++step, tick += kStep) {
        const char sym = pat[static_cast<size_t>(step % static_cast<int64_t>(pat.size()))];
        if (sym == '.' || sym == '-') continue;
        if (sym < '0' || sym > '9') Fail("bad arpeggio step", pattern);
        const Chord& c = ChordAt(chords, tick);
        std::vector<int> tones;
        // Collects, in ascending order, every pitch from low up to four octaves (and below 128)
        // whose pitch class is a chord tone. Example: C major with low 60 gives 60 64 67 72 and so
        // on, so digit 3 plays 72.
        for (int p = low; p < low + 48 && p < 128; ++p)
            for (int iv : c.intervals)
                if ((c.root + iv) % 12 == p % 12) {
                    tones.push_back(p);
                    break;
                }
        // Digits beyond the collected tones wrap around modulo their count.
        const int pitch = tones[static_cast<size_t>(sym - '0') % tones.size()];
        const int64_t len = HeldLength(pat, step, tick, c);
        AddNote(part, tick, Gated(len), pitch,
                Velocity(velocity, PositionAccent((tick - begin) % (16 * kStep))));
    }
}

void Drums(midi::Part& part, int64_t start, int bars, int64_t barTicks,
           std::initializer_list<DrumLine> lines, int velocity) {
    // Each line repeats its own pattern for bars * stepsPerBar steps from start, independent of
    // any progression.
    const int64_t stepsPerBar = barTicks / kStep;
    for (const DrumLine& line : lines) {
        const std::string pat = Compact(line.steps);
        for (int64_t i = 0; i < bars * stepsPerBar; ++i) {
            const char sym = pat[static_cast<size_t>(i % static_cast<int64_t>(pat.size()))];
            int vel = 0;
            switch (sym) {
            case '.':
                continue;
            case 'x':
                vel = velocity;
                break;
            case 'X':
                // Accents and ghosts offset the base velocity, and Hit clamps the result into
                // 1..127. Example: a ghost on base 30 gives -12, which becomes 1.
                vel = velocity + 22;
                break;
            case 'o':
                vel = velocity - 42;
                break;
            default:
                Fail("bad drum step", line.steps);
            }
            Hit(part, start + i * kStep, line.key, vel);
        }
    }
}

void Hit(midi::Part& part, int64_t tick, int key, int velocity, int64_t length) {
    AddNote(part, tick, length, key, Velocity(velocity, 0));
}

} // namespace assetgen::compose
