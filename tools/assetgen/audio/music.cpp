// The twelve pieces. Each is written out as chords, melody lines and groove patterns; looping
// pieces end on a bar line with a turnaround into their first bar, and every part stops at the
// loop point so nothing hangs over the restart.
#include "audio/audio.h"
#include "audio/compose.h"
#include "audio/midi_file.h"
#include "audio/output.h"

#include <string>
#include <utility>

namespace assetgen {
namespace {

using namespace compose;
using midi::Part;
using midi::Song;

// General MIDI programs (0-based) used below.
enum Program : int {
    // The enum is unscoped with an int base, so each enumerator converts straight to AddPart's int
    // program argument; drum parts pass a plain 0 instead and rely on kDrumChannel.
    kPiano = 0,
    kElectricPiano = 4,
    kGlockenspiel = 9,
    kVibraphone = 11,
    kDistortionGuitar = 30,
    kFingeredBass = 33,
    kFretlessBass = 35,
    kSynthBass1 = 38,
    kSynthBass2 = 39,
    kCello = 42,
    kTremoloStrings = 44,
    kHarp = 46,
    kTimpani = 47,
    kStrings = 48,
    kSlowStrings = 49,
    kSynthStrings = 50,
    kChoir = 52,
    kOrchestraHit = 55,
    kTrumpet = 56,
    kTuba = 58,
    kBrassSection = 61,
    kSynthBrass = 62,
    kFlute = 73,
    kSquareLead = 80,
    kSawLead = 81,
    kWarmPad = 89,
    kPolySynth = 90,
};

// Piece wraps one Song while a composing function fills it in. The constructor sets the title and
// the opening tempo. AddPart creates the parts that the calls below write into through references.
// The bar helpers turn 0-based bar numbers into ticks for the compose helpers. Finish must be the
// last call, since it fixes the loop length and moves the song out.
class Piece {
  public:
    // The first tempo entry sits at tick 0, so every song has a tempo before any TempoAt change.
    // Each title matches its file name in kPieces without the ".mid".
    Piece(std::string title, double bpm) {
        song_.title = std::move(title);
        song_.tempi.push_back({0, bpm});
        // AddPart returns a reference into this vector. A push_back beyond the reserved capacity
        // would reallocate and leave every earlier Part& dangling, so a piece may add at most 16
        // parts. The largest piece below adds seven.
        song_.parts.reserve(16); // parts are handed out by reference
    }

    // reverb defaults to 50 and chorus to 0 when a call leaves them out, and the new part starts
    // with no notes.
    Part& AddPart(std::string name, int channel, int program, int volume, int pan, int reverb = 50,
                  int chorus = 0) {
        Part p;
        p.name = std::move(name);
        p.channel = channel;
        p.program = program;
        p.volume = volume;
        p.pan = pan;
        p.reverb = reverb;
        p.chorus = chorus;
        song_.parts.push_back(std::move(p));
        // back() is the part just pushed; the reference holds only while the vector does not
        // reallocate (see the reserve in the constructor).
        return song_.parts.back();
    }

    // The piece's level in dB, set so that it plays at the one loudness of all the pieces through
    // the game's synthesizer (kv_music_render measures it).
    void Level(double db) { song_.levelDb = db; }

    // A bar is beatsPerBar quarters of kTicksPerQuarter ticks. Every piece here keeps the default
    // 4, so a bar is 1920 ticks and Bar(4) is 7680. The int n is multiplied by the int64_t bar
    // length, so the product is 64-bit.
    int64_t Bar(int n) const { return n * song_.BarTicks(); }
    // Appended after the tick-0 entry. In 4/4, TempoAt(2, 92) puts 92 bpm at tick 3840.
    void TempoAt(int bar, double bpm) { song_.tempi.push_back({Bar(bar), bpm}); }

    // Bars are 0-based, so Chords(4, ...) starts at tick 7680. Every text passed below separates
    // bars with '|', and the returned chords feed Pad, Bass, Arp and Comp.
    std::vector<Chord> Chords(int bar, std::string_view text) const {
        return Progression(text, Bar(bar), song_.BarTicks());
    }
    // Uses the same start-tick and bar-length conversion as Chords. transpose and gate pass
    // through unchanged, with gate at 0.92 unless given. Calls below pass 12 or -12 where a second
    // part doubles a melody that the lead already plays.
    void Line(Part& part, int bar, std::string_view text, int velocity, int transpose = 0,
              double gate = 0.92) const {
        Melody(part, Bar(bar), text, song_.BarTicks(), velocity, transpose, gate);
    }
    // bars is a count from the start bar, not an end bar. The calls below pair a count of 7 with a
    // separate one-bar call at start + 7, so no bar gets two groove calls.
    void Beat(Part& drums, int bar, int bars, std::initializer_list<DrumLine> lines,
              int velocity = 100) const {
        Drums(drums, Bar(bar), bars, song_.BarTicks(), lines, velocity);
    }
    // Only ever plays kCrash, on the downbeat of the given bar, at velocity 110 unless given;
    // other single hits call Hit directly.
    void Crash(Part& drums, int bar, int velocity = 110) const {
        Hit(drums, Bar(bar), kCrash, velocity);
    }

    // lengthTicks is the point every track ends at: Finish(32) gives 61440 ticks in 4/4. song_ is
    // then moved out, so neither this Piece nor any Part& taken from it may be used afterwards.
    Song Finish(int bars) {
        song_.lengthTicks = Bar(bars);
        return std::move(song_);
    }

  private:
    // The song under construction; its parts vector backs every Part& that AddPart hands out.
    Song song_;
};

// Title: a bold minor-key anthem that lifts into its relative major.
Song TitleTheme() {
    // 132 bpm is set at tick 0 and never changed in this piece.
    Piece p("01jdrive", 132);
    // Read on the header's 40 log10 curve, a channel volume v becomes v × 10^(dB/40). Here the
    // bass at 104 becomes about 104 × 0.559 ≈ 58.
    p.Level(-10.1);
    // The pitched parts take channels 0-4 and the drums take kDrumChannel, so no two parts share a
    // channel.
    Part& lead = p.AddPart("Lead brass", 0, kSynthBrass, 100, 64, 60, 30);
    Part& strings = p.AddPart("Strings", 1, kStrings, 82, 44, 80);
    Part& bass = p.AddPart("Bass", 2, kSynthBass1, 104, 64, 15);
    Part& arp = p.AddPart("Arpeggio", 3, kSquareLead, 56, 92, 60, 20);
    Part& timp = p.AddPart("Timpani", 4, kTimpani, 100, 64, 60);
    Part& drums = p.AddPart("Drums", midi::kDrumChannel, 0, 100, 64, 40);

    // themeA and melodyA are written once and played in both A sections, bars 4-11 and 20-27, with
    // different velocities and accompaniment.
    const char* themeA = "Dm | Bb | F | C | Dm | Bb | Gm C | A";
    // Each '|' field lines up with one chord of themeA, eight fields for eight chords. In every
    // field the counts after the colons add up to 16, e.g. 6+2+4+4 in the first.
    const char* melodyA = "D5:6 A4:2 D5:4 E5:4 | F5:6 E5:2 D5:4 C5:4 | A4:6 C5:2 F5:8 |"
                          " E5:4 G5:4 E5:4 C5:4 | D5:6 A4:2 D5:4 F5:4 | G5:6 F5:2 D5:4 Bb4:4 |"
                          " Bb4:4 D5:4 C5:4 E5:4 | A4:4 C#5:4 E5:8";
    const char* themeB = "Bb | C | Am | Dm | Gm | C | F | A7";
    const char* melodyB = "D5:4 F5:4 Bb5:8 | G5:6 E5:2 C5:4 G5:4 | A5:8 C6:4 B5:2 A5:2 |"
                          " F5:6 E5:2 D5:8 | D5:4 G5:4 Bb5:4 A5:4 | G5:6 F5:2 E5:4 C5:4 |"
                          " F5:4 A5:4 C6:8 | C#6:4 B5:2 A5:2 G5:4 E5:4";
    // The arpeggio and drum patterns are 16 characters, one bar each, and are reused across
    // sections.
    const char* arpeggio = "0123432101234321";
    const char* rockKick = "x.....x.x.......";
    const char* backbeat = "....X.......X...";
    const char* eighths = "x.x.x.x.x.x.x.x.";
    const char* fill = "x.x.x.x.xxxxXXXX";

    // Intro, bars 0-3: strings, arpeggio and timpani gather.
    auto intro = p.Chords(0, "Dm | Bb | C | Asus4 A");
    // The intro is four bars, 0-3; "Asus4 A" puts two chords into its last bar.
    Pad(strings, intro, 50, 4, 72);
    Bass(bass, intro, "R---------------", 28, 92);
    Arp(arp, intro, arpeggio, 62, 66);
    // The timpani are written note by note rather than from the intro chords, so their roots must
    // be kept in step with that progression by hand.
    p.Line(timp, 0, "D3:16 | Bb2:16 | C3:16 | A2:4 A2:4 A2:2 A2:2 >A2:4", 96);
    p.Crash(drums, 0);
    // Kick only for bars 0-1, then bars 2 and 3 each get their own one-bar call that builds toward
    // the crash at bar 4.
    p.Beat(drums, 0, 2, {{kKick, "x..............."}});
    p.Beat(drums, 2, 1, {{kKick, rockKick}, {kSnare, backbeat}}, 80);
    p.Beat(drums, 3, 1, {{kKick, "x...x...x...x..."}, {kSnare, fill}}, 90);

    // Theme A, bars 4-11.
    auto a1 = p.Chords(4, themeA);
    p.Line(lead, 4, melodyA, 100);
    Pad(strings, a1, 53, 3, 62);
    Bass(bass, a1, "R-R-R-R-R-R-8-R-", 28, 98);
    Arp(arp, a1, arpeggio, 62, 54);
    p.Crash(drums, 4);
    p.Beat(drums, 4, 7, {{kKick, rockKick}, {kSnare, backbeat}, {kHatClosed, eighths}});
    // Bar 11 closes Theme A, so its snare pattern departs from the backbeat to lead into the crash
    // at bar 12.
    p.Beat(drums, 11, 1, {{kKick, rockKick}, {kSnare, "....X.......XoXX"}, {kHatClosed, eighths}});

    // Theme B, bars 12-19: the lift.
    auto b = p.Chords(12, themeB);
    // Theme B runs a little louder than the first Theme A (104 against 100).
    p.Line(lead, 12, melodyB, 104);
    Pad(strings, b, 53, 4, 66);
    Bass(bass, b, "R--R--R-R--R--5-", 28, 100);
    Arp(arp, b, arpeggio, 65, 54);
    p.Line(timp, 12,
           "Bb2:16 | C3:16 | A2:16 | D3:16 | G2:16 | C3:16 | F2:16 | A2:8 A2:2 A2:2 >A2:4", 84);
    p.Crash(drums, 12);
    // Seven groove bars, 12-18, with the ride in place of the closed hat; bar 19 gets the fill.
    p.Beat(drums, 12, 7, {{kKick, "x.....x...x.x..."}, {kSnare, backbeat}, {kRide, eighths}});
    p.Beat(drums, 19, 1, {{kKick, "x...x...x...x..."}, {kSnare, fill}});

    // Theme A again, fuller, bars 20-27.
    auto a2 = p.Chords(20, themeA);
    p.Line(lead, 20, melodyA, 106);
    Pad(strings, a2, 55, 4, 66);
    Bass(bass, a2, "R-R-R-R-R-R-8-R-", 28, 100);
    Arp(arp, a2, arpeggio, 74, 50);
    p.Crash(drums, 20);
    // A single call covers all eight bars, 20-27, so this A section has no fill bar of its own;
    // the turnaround follows straight on.
    p.Beat(drums, 20, 8,
           {{kKick, rockKick},
            {kSnare, backbeat},
            {kHatClosed, "x.x.x.x.x.x.x..."},
            {kHatOpen, "..............x."}});

    // Turnaround, bars 28-31, back to the intro's D minor.
    auto turn = p.Chords(28, "Bb | C | Dm | A");
    // The last field ends on C#5 over A, the chord that leads back to the Dm that bar 0 opens with
    // across the loop point.
    p.Line(lead, 28, "D5:16 | E5:16 | F5:8 E5:4 D5:4 | C#5:8 E5:8", 98);
    Pad(strings, turn, 53, 4, 70);
    Bass(bass, turn, "R-------5-------", 28, 98);
    Arp(arp, turn, arpeggio, 62, 54);
    p.Line(timp, 28, "Bb2:16 | C3:16 | D3:16 | A2:4 A2:4 A2:2 A2:2 >A2:4", 92);
    p.Beat(drums, 28, 3,
           {{kKick, "x.........x....."}, {kSnare, "........X......."}, {kRide, eighths}});
    p.Beat(drums, 31, 1,
           {{kKick, "x.......x.x.x.x."},
            {kTomHigh, "x.x.x..........."},
            {kTomMid, "........x.x....."},
            {kTomLow, "............XXXX"}});
    // 4 + 8 + 8 + 8 + 4 = 32 bars, or 61440 ticks. The header says encoding throws for a note
    // outside the song, so nothing above may reach past this point.
    return p.Finish(32);
}

// Stage 1: a quick, upbeat A-minor drive.
Song StageOne() {
    Piece p("dayandda", 144);
    // At -14.6 dB the bass volume of 106 reads as about 106 × 0.43 ≈ 46.
    p.Level(-14.6);
    Part& lead = p.AddPart("Lead", 0, kSawLead, 92, 64, 50, 40);
    Part& pad = p.AddPart("Pad", 1, kWarmPad, 72, 50, 70);
    Part& bass = p.AddPart("Bass", 2, kSynthBass2, 106, 64, 10);
    Part& arp = p.AddPart("Arpeggio", 3, kSquareLead, 54, 96, 50);
    Part& stabs = p.AddPart("Brass stabs", 4, kSynthBrass, 78, 36, 50);
    Part& drums = p.AddPart("Drums", midi::kDrumChannel, 0, 100, 64, 30);

    const char* themeA = "Am | F | G | Em | Am | F | G | E";
    const char* melodyA = "E5:3 E5:3 A5:2 G5:4 E5:4 | F5:3 E5:3 C5:2 A4:8 |"
                          " B4:2 C5:2 D5:4 G5:4 F5:2 E5:2 | E5:8 B4:4 E5:4 |"
                          " E5:3 E5:3 A5:2 B5:4 C6:4 | A5:3 G5:3 F5:2 C5:8 |"
                          " D5:2 E5:2 F5:2 G5:2 B5:4 D6:4 | B5:8 G#5:4 E5:4";
    const char* melodyB = "F5:4 A5:4 D6:6 C6:2 | B5:6 A5:2 G5:8 | E5:4 G5:4 C6:4 B5:2 C6:2 |"
                          " A5:12 r:4 | F5:4 E5:2 D5:2 F5:4 A5:4 | G5:4 F5:2 E5:2 D5:4 B4:4 |"
                          " D5:4 F5:4 Bb5:8 | G#5:8 B5:8";
    // The riff is shared by the intro, both A sections and the bridge.
    const char* riff = "R.RR.R8.R.RR.R5.";
    const char* kick = "x...x...x...x...";
    const char* snare = "....x.......x...";
    const char* hats = "x.x.x.x.x.x.x.x.";

    auto intro = p.Chords(0, "Am | Am | F G | E");
    Bass(bass, intro, riff, 33, 100);
    Arp(arp, intro, "0.1.2.3.2.1.2.3.", 57, 64);
    Pad(pad, intro, 57, 3, 60);
    p.Beat(drums, 0, 2, {{kHatClosed, hats}, {kKick, "x.......x......."}}, 90);
    p.Beat(drums, 2, 1, {{kHatClosed, hats}, {kKick, kick}, {kSnare, snare}});
    p.Beat(drums, 3, 1, {{kKick, kick}, {kSnare, "x.x.x.x.x.xxXXXX"}});

    // One loop writes both A sections, bars 4-11 and 12-19, from the same text. start picks what
    // differs: lead velocity 96 or 102, the Arp argument 57 or 69, and brass stabs only in the
    // second pass.
    for (int start : {4, 12}) {
        auto a = p.Chords(start, themeA);
        p.Line(lead, start, melodyA, start == 4 ? 96 : 102);
        Bass(bass, a, riff, 33, 102);
        Pad(pad, a, 57, 3, 58);
        Arp(arp, a, "0.1.2.3.2.1.2.3.", start == 4 ? 57 : 69, 52);
        if (start == 12) Comp(stabs, a, "X.....x.....x...", 60, 3, 82);
        p.Crash(drums, start);
        // Seven groove bars from start, then the fill at start + 7 (bars 11 and 19) closes each
        // section before the next crash.
        p.Beat(
            drums, start, 7,
            {{kKick, kick}, {kSnare, snare}, {kHatClosed, hats}, {kHatOpen, "..............x."}});
        p.Beat(drums, start + 7, 1,
               {{kKick, kick}, {kSnare, "....x.......xoXX"}, {kHatClosed, hats}});
    }

    // Theme B, bars 20-27, has its own progression and a single eight-bar groove call without a
    // fill.
    auto b = p.Chords(20, "Dm | G | C | Am | Dm | G | Bb | E");
    p.Line(lead, 20, melodyB, 104);
    Bass(bass, b, "R-R-R-R-R-R-R-R-", 33, 100);
    Pad(pad, b, 57, 4, 62);
    Comp(stabs, b, "x-------x-------", 60, 3, 64);
    Arp(arp, b, "0123012301230123", 69, 46);
    p.Crash(drums, 20);
    p.Beat(drums, 20, 8, {{kKick, "x.....x.x.....x."}, {kSnare, snare}, {kRide, hats}});

    // The bridge, bars 28-31, ends on E, the dominant of the Am that bar 0 opens with.
    auto bridge = p.Chords(28, "F | G | Am | E");
    p.Line(lead, 28, "A5:16 | B5:16 | C6:8 B5:4 A5:4 | G#5:8 B5:8", 98);
    Bass(bass, bridge, riff, 33, 102);
    Pad(pad, bridge, 57, 4, 64);
    Comp(stabs, bridge, "X.....X.....X...", 60, 3, 80);
    p.Beat(drums, 28, 3, {{kKick, kick}, {kSnare, snare}, {kHatOpen, "..x...x...x...x."}});
    p.Beat(drums, 31, 1,
           {{kKick, kick},
            {kTomHigh, "xxxx............"},
            {kTomMid, "....xxxx........"},
            {kTomLow, "........xxxx...."},
            {kSnare, "............XXXX"}});
    // 4 + 8 + 8 + 8 + 4 = 32 bars.
    return p.Finish(32);
}

// Stage 2: bright and bouncy, F major.
Song StageTwo() {
    Piece p("cheerful", 152);
    // At -10.8 dB the bass volume of 108 reads as about 108 × 0.54 ≈ 58.
    p.Level(-10.8);
    Part& lead = p.AddPart("Lead", 0, kSquareLead, 88, 64, 50, 30);
    Part& pad = p.AddPart("Strings", 1, kSynthStrings, 74, 44, 70);
    Part& bass = p.AddPart("Bass", 2, kFingeredBass, 108, 64, 10);
    Part& keys = p.AddPart("Keys", 3, kElectricPiano, 76, 88, 50, 40);
    Part& glock = p.AddPart("Glockenspiel", 4, kGlockenspiel, 72, 80, 70);
    Part& drums = p.AddPart("Drums", midi::kDrumChannel, 0, 100, 64, 30);

    const char* themeA = "F | C/E | Dm | Bb | F | C | Bb | C";
    const char* melodyA = "C5:2 F5:2 A5:4 G5:2 F5:2 C6:4 | Bb5:4 A5:2 G5:2 E5:8 |"
                          " F5:2 A5:2 D6:4 C6:2 A5:2 F5:4 | G5:6 F5:2 D5:8 |"
                          " C5:2 F5:2 A5:4 G5:2 F5:2 C6:4 | E6:4 D6:2 C6:2 G5:8 |"
                          " F5:2 G5:2 A5:2 Bb5:2 D6:4 C6:4 | C6:6 Bb5:2 G5:4 E5:4";
    const char* melodyB = "D6:4 C6:2 Bb5:2 F5:8 | E5:2 F5:2 G5:4 C6:8 | C6:4 B5:2 A5:2 E5:8 |"
                          " F5:4 A5:4 D6:8 | D6:4 C6:2 Bb5:2 G5:8 | E5:4 G5:4 Bb5:4 C6:4 |"
                          " A5:6 G5:2 F5:4 C6:4 | D6:8 E6:8";
    // bounce is shared by the intro, both A sections and the closing tag.
    const char* bounce = "R-.R5-.RR-.R8-5-";
    const char* skank = "..x-..x-..x-..x-";
    const char* kick = "x.....x.x.......";
    const char* snare = "....x.......x...";
    const char* hats = "x.x.x.x.x.x.x.x.";

    auto intro = p.Chords(0, "F | Bb | F | C");
    p.Line(glock, 0,
           "C6:2 A5:2 F5:2 A5:2 C6:4 F6:4 | D6:4 Bb5:4 F5:8 |"
           " C6:2 A5:2 F5:2 A5:2 C6:4 A5:4 | G5:4 E5:4 C5:8",
           96);
    Bass(bass, intro, bounce, 29, 100);
    Comp(keys, intro, skank, 60, 3, 72);
    p.Crash(drums, 0);
    p.Beat(drums, 0, 3, {{kKick, kick}, {kSnare, snare}, {kHatClosed, hats}});
    p.Beat(drums, 3, 1, {{kKick, kick}, {kSnare, "....x...x.x.XXXX"}, {kHatClosed, hats}});

    // The A sections sit at bars 4 and 20, with Theme B between them at 12, so the loop does not
    // cover consecutive bars.
    for (int start : {4, 20}) {
        auto a = p.Chords(start, themeA);
        p.Line(lead, start, melodyA, 98);
        // Only the second A section adds the glockenspiel, doubling melodyA with a transpose of 12
        // at a softer velocity.
        if (start == 20) p.Line(glock, start, melodyA, 70, 12);
        Bass(bass, a, bounce, 29, 104);
        Comp(keys, a, skank, 60, 3, 70);
        Pad(pad, a, 57, 3, 56);
        p.Crash(drums, start);
        p.Beat(
            drums, start, 7,
            {{kKick, kick}, {kSnare, snare}, {kHatClosed, hats}, {kHatOpen, "......x.......x."}});
        p.Beat(drums, start + 7, 1,
               {{kKick, kick}, {kSnare, "....x.......xoxx"}, {kHatClosed, hats}});
    }

    // Theme B, bars 12-19; "Bb C" splits its last bar between two chords.
    auto b = p.Chords(12, "Bb | C | Am | Dm | Gm | C | F/A | Bb C");
    p.Line(lead, 12, melodyB, 100);
    Bass(bass, b, "R-R-5-R-8-R-5-3-", 29, 102);
    Comp(keys, b, "x-.x-.x-x-.x-.x-", 60, 3, 66);
    Pad(pad, b, 57, 4, 62);
    p.Crash(drums, 12);
    p.Beat(drums, 12, 7,
           {{kKick, "x...x...x...x..."},
            {kSnare, snare},
            {kHatOpen, "..x...x...x...x."},
            {kTambourine, "....x.......x..."}});
    p.Beat(drums, 19, 1, {{kKick, "x...x...x...x..."}, {kSnare, "x.x.x.x.xxxxXXXX"}});

    // The tag, bars 28-31, ends on C, the dominant of the F that bar 0 opens with.
    auto tag = p.Chords(28, "Bb | C | Dm | C");
    p.Line(lead, 28, "D5:4 F5:4 Bb5:8 | C6:4 Bb5:4 G5:8 | A5:4 F5:4 D5:8 | E5:4 G5:4 C6:8", 96);
    p.Line(glock, 28, "F6:4 D6:4 Bb5:8 | G6:4 E6:4 C6:8 | F6:4 D6:4 A5:8 | G6:4 E6:4 C6:8", 64);
    Bass(bass, tag, bounce, 29, 102);
    Comp(keys, tag, skank, 60, 3, 70);
    Pad(pad, tag, 57, 3, 60);
    p.Beat(drums, 28, 3, {{kKick, kick}, {kSnare, snare}, {kHatClosed, hats}});
    p.Beat(drums, 31, 1,
           {{kKick, kick},
            {kTomHigh, "x.x.x..........."},
            {kTomMid, "......x.x......."},
            {kTomLow, "..........x.x..."},
            {kSnare, "..............XX"}});
    // 4 + 8 + 8 + 8 + 4 = 32 bars.
    return p.Finish(32);
}

// Stage 3: deep space, C minor with a Neapolitan shadow.
Song StageThree() {
    Piece p("deepdyed", 116);
    // At -12.4 dB the bass volume of 106 reads as about 106 × 0.49 ≈ 52.
    p.Level(-12.4);
    Part& lead = p.AddPart("Lead", 0, kSawLead, 86, 64, 80, 30);
    Part& pad = p.AddPart("Pad", 1, kWarmPad, 80, 40, 90);
    Part& bass = p.AddPart("Bass", 2, kSynthBass1, 106, 64, 15);
    Part& bells = p.AddPart("Bells", 3, kVibraphone, 64, 96, 90);
    Part& choir = p.AddPart("Choir", 4, kChoir, 70, 70, 100);
    Part& drums = p.AddPart("Drums", midi::kDrumChannel, 0, 96, 64, 50);

    const char* themeA = "Cm | Ab | Fm | G | Cm | Db | Bb | G7";
    const char* melodyA = "G4:4 C5:4 Eb5:6 D5:2 | Eb5:4 C5:4 Ab4:8 | F4:4 Ab4:4 C5:4 F5:4 |"
                          " D5:8 B4:8 | G5:4 Eb5:4 C5:6 D5:2 | F5:6 Eb5:2 Db5:8 |"
                          " D5:4 F5:4 Bb5:4 Ab5:4 | G5:8 F5:4 D5:4";
    const char* melodyB =
        "C6:6 Bb5:2 Ab5:8 | F5:4 Bb5:4 D6:8 | Eb6:6 D6:2 Bb5:8 | G5:12 r:4 |"
        " Ab5:4 G5:2 F5:2 Eb5:4 C5:4 | D5:4 F5:4 Bb5:4 D6:4 | C6:8 D6:8 | B5:12 r:4";
    // pulse plays under the intro and the outro; groove plays under both A sections.
    const char* pulse = "R.R.R.R.R.R.R.R.";
    const char* groove = "R--R--R-R-R-8-R-";
    const char* kick = "x.....x...x.....";
    const char* snare = "........X.......";
    const char* hats = "x.o.x.o.x.o.x.oo";
    const char* bellArp = "0.2.1.3.0.2.1.3.";

    auto intro = p.Chords(0, "Cm | Cm | Ab | G");
    Pad(pad, intro, 48, 4, 74);
    Bass(bass, intro, pulse, 28, 92);
    Arp(bells, intro, bellArp, 67, 60);
    // Hats alone for bars 0-2, then a one-bar tom fill in bar 3.
    p.Beat(drums, 0, 3, {{kHatClosed, hats}}, 86);
    p.Beat(drums, 3, 1, {{kHatClosed, hats}, {kTomLow, "........x.x.xxXX"}}, 90);

    // The A sections are at bars 4 and 12; the choir joins only the second, so it enters as the
    // section repeats.
    for (int start : {4, 12}) {
        auto a = p.Chords(start, themeA);
        p.Line(lead, start, melodyA, 96);
        if (start == 12) Pad(choir, a, 60, 3, 62);
        Pad(pad, a, 48, 4, 66);
        Bass(bass, a, groove, 28, 102);
        Arp(bells, a, bellArp, 67, 50);
        // The crashes here use 96 instead of the default 110.
        p.Crash(drums, start, 96);
        p.Beat(drums, start, 7, {{kKick, kick}, {kSnare, snare}, {kHatClosed, hats}});
        p.Beat(drums, start + 7, 1,
               {{kKick, kick}, {kSnare, "........X...X.XX"}, {kHatClosed, hats}});
    }

    // Theme B, bars 20-27: the choir pads throughout, and the "Gsus4 | G" close leads into the
    // outro.
    auto b = p.Chords(20, "Ab | Bb | Eb | Cm | Ab | Bb | Gsus4 | G");
    p.Line(lead, 20, melodyB, 100);
    Pad(pad, b, 51, 4, 70);
    Pad(choir, b, 60, 3, 66);
    Bass(bass, b, "R-------R---5---", 28, 100);
    Arp(bells, b, "0.1.2.3.4.3.2.1.", 67, 52);
    p.Crash(drums, 20, 100);
    p.Beat(drums, 20, 8,
           {{kKick, "x.........x....."}, {kSnare, snare}, {kRide, "x.x.x.x.x.x.x.x."}});

    // The outro, bars 28-31, ends on G, leading back to the Cm of bar 0.
    auto outro = p.Chords(28, "Ab | Fm | Db | G");
    p.Line(lead, 28, "C6:16 | Ab5:16 | F5:16 | D5:8 B4:8", 88);
    Pad(pad, outro, 48, 4, 72);
    Bass(bass, outro, pulse, 28, 96);
    Arp(bells, outro, bellArp, 67, 56);
    p.Beat(drums, 28, 3, {{kKick, kick}, {kHatClosed, hats}}, 90);
    p.Beat(drums, 31, 1,
           {{kTomMid, "x...x..........."},
            {kTomLow, "........x.x....."},
            {kTomFloor, "............XXXX"}},
           92);
    // 4 + 8 + 8 + 8 + 4 = 32 bars.
    return p.Finish(32);
}

// Stage 4: ominous and relentless, E minor with a Phrygian flat second.
Song StageFour() {
    Piece p("dregsofs", 108);
    // -5.4 dB is milder than the other stage pieces: the bass volume of 108 reads as about 108 ×
    // 0.73 ≈ 79.
    p.Level(-5.4);
    Part& lead = p.AddPart("Brass", 0, kBrassSection, 96, 64, 60);
    Part& strings = p.AddPart("Tremolo strings", 1, kTremoloStrings, 82, 40, 80);
    Part& bass = p.AddPart("Bass", 2, kSynthBass1, 108, 64, 10);
    Part& timp = p.AddPart("Timpani", 3, kTimpani, 104, 64, 60);
    Part& hits = p.AddPart("Orchestra hits", 4, kOrchestraHit, 84, 64, 70);
    Part& choir = p.AddPart("Choir", 5, kChoir, 72, 88, 100);
    Part& drums = p.AddPart("Drums", midi::kDrumChannel, 0, 100, 64, 40);

    const char* themeA = "Em | D | C | B7 | Em | F | D | B";
    const char* melodyA = "E5:6 F#5:2 G5:4 B5:4 | A5:6 G5:2 F#5:8 | G5:4 E5:4 C5:4 E5:4 |"
                          " D#5:8 F#5:4 A5:4 | B5:6 A5:2 G5:4 E5:4 | F5:6 A5:2 C6:8 |"
                          " A5:4 F#5:4 D5:4 F#5:4 | D#5:12 r:4";
    const char* melodyB = "C6:4 B5:2 A5:2 E5:8 | G5:4 F#5:2 E5:2 B4:8 | A4:4 C5:4 E5:4 A5:4 |"
                          " F#5:8 D#5:8 | G5:4 E5:4 C6:8 | B5:4 D6:4 B5:4 G5:4 |"
                          " C#6:8 E6:4 A5:4 | B5:8 A5:4 F#5:4";
    // sixteen characters, fifteen R steps and an 8 at the end; shared by the A sections and the
    // outro.
    const char* drive = "RRRRRRRRRRRRRRR8";
    const char* kick = "x..x..x...x..x..";
    const char* snare = "....x.......x...";
    const char* hats = "x.x.x.x.x.x.x.x.";

    // The opening bars are all that plays before the first fade, so they hit hard at once.
    auto intro = p.Chords(0, "Em | C | Am | B");
    Pad(strings, intro, 52, 4, 80);
    Bass(bass, intro, "R...R...R...R...", 28, 100);
    // Each field holds a hit plus a rest, with the counts summing to 16 per bar, so the strikes
    // land on each bar's downbeat.
    p.Line(timp, 0, "E2:4 r:12 | C3:4 r:12 | A2:4 r:12 | B2:2 B2:2 B2:2 B2:2 B2:2 B2:2 >B2:4", 108);
    p.Line(hits, 0, "E5:2 r:14 | C5:2 r:14 | A4:2 r:14 | B4:2 r:10 B4:2 r:2", 96);
    p.Crash(drums, 0, 118);
    p.Beat(drums, 0, 3, {{kKick, "x.......x......."}, {kTomLow, "..........x..x.."}});
    p.Beat(drums, 3, 1, {{kKick, "x...x...x...x..."}, {kSnare, "x.x.x.x.xxxxXXXX"}});

    // The A sections are at bars 4 and 20, with Theme B at 12; the choir doubles melodyA with -12
    // only in the second.
    for (int start : {4, 20}) {
        auto a = p.Chords(start, themeA);
        p.Line(lead, start, melodyA, start == 4 ? 98 : 104);
        if (start == 20) p.Line(choir, start, melodyA, 74, -12);
        Pad(strings, a, 52, 4, 72);
        Bass(bass, a, drive, 28, 100);
        // The "r:16" second field leaves bar start+1 without a hit.
        p.Line(hits, start,
               "E5:2 r:14 | r:16 | C5:2 r:14 | B4:2 r:14 |"
               " E5:2 r:14 | F5:2 r:14 | D5:2 r:14 | B4:2 r:6 B4:2 r:6",
               90);
        p.Crash(drums, start);
        p.Beat(drums, start, 7, {{kKick, kick}, {kSnare, snare}, {kHatClosed, hats}});
        p.Beat(drums, start + 7, 1,
               {{kKick, kick}, {kSnare, "....x.......xxXX"}, {kHatClosed, hats}});
    }

    // Theme B, bars 12-19: one eight-bar groove call with the ride, no fill bar.
    auto b = p.Chords(12, "Am | Em | Am | B | C | G | A | B7");
    p.Line(lead, 12, melodyB, 102);
    Pad(choir, b, 57, 3, 64);
    Pad(strings, b, 52, 4, 70);
    Bass(bass, b, "R-R-R-R-R-R-R-8-", 28, 100);
    p.Line(timp, 12,
           "A2:4 r:12 | E2:4 r:12 | A2:4 r:12 | B2:4 r:4 B2:2 B2:2 B2:4 |"
           " C3:4 r:12 | G2:4 r:12 | A2:4 r:12 | B2:2 B2:2 B2:2 B2:2 B2:2 B2:2 >B2:4",
           96);
    p.Crash(drums, 12);
    p.Beat(drums, 12, 8, {{kKick, "x.....x.x.....x."}, {kSnare, snare}, {kRide, hats}});

    // The outro, bars 28-31, ends on B, leading back to the Em of bar 0.
    auto outro = p.Chords(28, "C | D | Em | B");
    p.Line(lead, 28, "E5:16 | F#5:16 | G5:8 B5:8 | D#5:8 F#5:8", 96);
    Pad(strings, outro, 52, 4, 76);
    Bass(bass, outro, drive, 28, 98);
    p.Line(timp, 28, "C3:4 r:12 | D3:4 r:12 | E2:4 r:12 | B2:2 B2:2 B2:2 B2:2 B2:2 B2:2 >B2:4",
           100);
    p.Beat(drums, 28, 3,
           {{kKick, "x.......x......."}, {kSnare, "........x......."}, {kHatClosed, hats}});
    p.Beat(drums, 31, 1,
           {{kKick, "x...x...x...x..."},
            {kTomHigh, "x.x.x.x........."},
            {kTomLow, "........x.x.XXXX"}});
    // 4 + 8 + 8 + 8 + 4 = 32 bars.
    return p.Finish(32);
}

// Kept beside the others but never played: a short, hopeful piano piece.
Song PianoMiniature() {
    Piece p("potentia", 96);
    // The only positive level: the piano's 100 reads as 100 × 10^0.1 ≈ 125.9, just under the 127
    // that the header calls a composing mistake to exceed.
    p.Level(4.0);
    Part& piano = p.AddPart("Piano", 0, kPiano, 100, 60, 70);
    Part& strings = p.AddPart("Strings", 1, kSlowStrings, 70, 80, 90);
    Part& bass = p.AddPart("Bass", 2, kFingeredBass, 90, 64, 30);

    // Ten chords, one per bar, matching Finish(10).
    auto chords = p.Chords(0, "C | G/B | Am | Em/G | F | C/E | Dm7 | G7 | F/C | C");
    p.Line(piano, 0,
           "E5:4 G5:4 C6:8 | B5:4 A5:2 G5:2 D5:8 | C5:4 E5:4 A5:8 | G5:6 F#5:2 E5:8 |"
           " A5:4 C6:4 F5:8 | G5:4 E5:4 C5:8 | F5:4 E5:2 D5:2 A5:8 | G5:4 B5:4 D6:4 F5:4 |"
           " A5:8 F5:8 | E5:16",
           92, 0, 0.97);
    // The arpeggio is written into the same piano part as the melody, so both end up in one track
    // on channel 0.
    Arp(piano, chords, "0-1-2-3-2-1-2-1-", 48, 62);
    Pad(strings, chords, 55, 3, 58);
    Bass(bass, chords, "R-------R-------", 33, 84);
    // 10 bars, 19200 ticks; this piece has no drum part.
    return p.Finish(10);
}

// Middle piece of stage 4: a fast D-minor battle.
Song BattleTheme() {
    Piece p("Battle", 160);
    // At -15.0 dB the bass volume of 108 reads as about 108 × 0.42 ≈ 45.
    p.Level(-15.0);
    Part& lead = p.AddPart("Lead", 0, kSawLead, 94, 64, 50, 30);
    Part& strings = p.AddPart("Strings", 1, kStrings, 74, 40, 70);
    Part& bass = p.AddPart("Bass", 2, kSynthBass1, 108, 64, 10);
    Part& arp = p.AddPart("Arpeggio", 3, kSquareLead, 50, 96, 40);
    Part& stabs = p.AddPart("Brass", 4, kBrassSection, 88, 30, 60);
    Part& drums = p.AddPart("Drums", midi::kDrumChannel, 0, 104, 64, 30);

    const char* themeA = "Dm | Dm | Bb | C | Dm | Dm | Gm | A";
    const char* melodyA = "D5:2 D5:2 A5:4 F5:2 E5:2 D5:4 | C5:2 D5:2 E5:2 F5:2 D5:4 A4:4 |"
                          " Bb4:2 D5:2 F5:4 Bb5:4 A5:2 F5:2 | G5:6 E5:2 C5:4 E5:4 |"
                          " D6:2 D6:2 A5:4 F5:2 E5:2 D5:4 | F5:2 E5:2 D5:2 C5:2 D5:8 |"
                          " Bb5:4 A5:2 G5:2 D5:4 G5:4 | A5:4 C#6:4 E6:4 C#6:4";
    const char* melodyB = "F5:4 Bb5:4 D6:6 C6:2 | E6:6 D6:2 C6:4 G5:4 | A5:4 C6:4 E6:4 C6:4 |"
                          " D6:12 r:4 | D6:4 C6:2 Bb5:2 F5:4 D5:4 | E5:4 G5:4 C6:4 E6:4 |"
                          " G#5:4 B5:4 E6:4 D6:4 | C#6:12 r:4";
    const char* gallop = "R.R8R.R8R.R8R.58";
    const char* kick = "x.x...x.x.x...x.";
    const char* snare = "....X.......X...";
    const char* hats = "xoxoxoxoxoxoxoxo";
    // The hits fall at steps 0, 3 and 6 of each eight-step half, grouping every half as 3+3+2.
    const char* threeThreeTwo = "X..X..X.X..X..X.";

    auto intro = p.Chords(0, "Dm | Dm | Bb C | A");
    Comp(stabs, intro, threeThreeTwo, 57, 3, 92);
    Bass(bass, intro, "R..R..R.R..R..R.", 26, 104);
    Pad(strings, intro, 50, 4, 70);
    p.Crash(drums, 0);
    p.Beat(drums, 0, 3, {{kKick, "x..x..x.x..x..x."}, {kHatClosed, "x.x.x.x.x.x.x.x."}});
    p.Beat(drums, 3, 1, {{kKick, "x...x...x...x..."}, {kSnare, "xxxxxxxxXXXXXXXX"}}, 90);

    // Three A sections, at bars 4, 12 and 32. The first is softer and has no brass comping or
    // arpeggio; the last follows the breakdown and carries the piece to its loop point.
    for (int start : {4, 12, 32}) {
        auto a = p.Chords(start, themeA);
        p.Line(lead, start, melodyA, start == 4 ? 98 : 104);
        Bass(bass, a, gallop, 26, 104);
        Pad(strings, a, 50, 4, 64);
        if (start != 4) {
            Comp(stabs, a, "X.......X..X....", 57, 3, 88);
            Arp(arp, a, "0123012301230123", 62, 50);
        }
        p.Crash(drums, start);
        p.Beat(drums, start, 7, {{kKick, kick}, {kSnare, snare}, {kHatClosed, hats}});
        p.Beat(drums, start + 7, 1, {{kKick, kick}, {kSnare, "....X...x.xxXXXX"}});
    }

    // Theme B, bars 20-27, ends on A before the breakdown.
    auto b = p.Chords(20, "Bb | C | Am | Dm | Bb | C | E | A");
    p.Line(lead, 20, melodyB, 106);
    Bass(bass, b, "R-R-R-R-R-R-R-8-", 26, 104);
    Pad(strings, b, 53, 4, 70);
    Comp(stabs, b, "X-------x..x....", 57, 3, 84);
    Arp(arp, b, "0123432101234321", 62, 48);
    p.Crash(drums, 20);
    p.Beat(drums, 20, 8,
           {{kKick, "x.x...x.x.x...x."}, {kSnare, snare}, {kRide, "x.x.x.x.x.x.x.x."}});

    // Breakdown, bars 28-31: no melody, the brass and toms carry it.
    auto breakdown = p.Chords(28, "Gm | A | Gm | A");
    // threeThreeTwo comes back from the intro, here over the breakdown chords.
    Comp(stabs, breakdown, threeThreeTwo, 55, 3, 96);
    Bass(bass, breakdown, "R..R..R.R..R..R.", 26, 106);
    Pad(strings, breakdown, 50, 4, 74);
    p.Beat(drums, 28, 3,
           {{kKick, "x..x..x.x..x..x."},
            {kTomLow, "..x...x...x...x."},
            {kTomHigh, "x...x...x...x..."}});
    p.Beat(drums, 31, 1, {{kKick, "x...x...x...x..."}, {kSnare, "x.x.x.x.xxxxXXXX"}});
    // Intro, A, A, B, breakdown, A: 40 bars, 76800 ticks.
    return p.Finish(40);
}

// Boss: fast, chromatic and heavy, E minor.
Song BossTheme() {
    Piece p("Edge", 168);
    // The lowest level of the set: the bass volume of 110 reads as about 110 × 0.39 ≈ 43.
    p.Level(-16.3);
    Part& lead = p.AddPart("Lead", 0, kSawLead, 96, 64, 40, 30);
    Part& strings = p.AddPart("Strings", 1, kStrings, 72, 36, 70);
    Part& bass = p.AddPart("Bass", 2, kSynthBass1, 110, 64, 10);
    Part& guitar = p.AddPart("Guitar", 3, kDistortionGuitar, 78, 92, 30);
    Part& hits = p.AddPart("Orchestra hits", 4, kOrchestraHit, 82, 64, 60);
    Part& drums = p.AddPart("Drums", midi::kDrumChannel, 0, 106, 64, 30);

    const char* themeA = "Em | C | Am | B | Em | C | F#dim | B7";
    // A second chord list with the same eight-bar layout as themeA; the guitar comps from it while
    // the strings and bass follow themeA.
    const char* powerA = "E5 | C5 | A5 | B5 | E5 | C5 | F#dim | B5";
    const char* melodyA = "E5:2 G5:2 B5:2 E6:2 D#6:2 E6:2 B5:4 | C6:4 B5:2 G5:2 E5:4 C5:4 |"
                          " A5:2 B5:2 C6:2 E6:2 D6:4 C6:4 | B5:8 D#6:4 F#6:4 |"
                          " E6:2 D6:2 B5:2 G5:2 E5:4 G5:4 | E5:2 G5:2 C6:4 B5:2 C6:2 E6:4 |"
                          " C6:4 A5:4 F#5:4 A5:4 | D#6:4 F#6:4 A6:4 F#6:4";
    const char* themeB = "C | B | C | B | Am | B | C | B7";
    const char* powerB = "C5 | B5 | C5 | B5 | A5 | B5 | C5 | B5";
    const char* melodyB = "G5:6 E5:2 G5:8 | F#5:6 D#5:2 F#5:8 | G5:4 C6:4 E6:8 | D#6:8 B5:8 |"
                          " C6:4 B5:2 A5:2 E5:4 A5:4 | B5:4 A5:2 G5:2 F#5:4 D#5:4 |"
                          " E5:4 G5:4 C6:4 E6:4 | D#6:12 r:4";
    // The riff drives the intro, both A sections and the bridge.
    const char* riff = "R.RR.RR.R.RR8.7.";
    const char* chug = "X-.X-.X-X-.X-.x-";
    const char* kick = "x.x.x.x.x.x.x.x.";
    const char* snare = "....X.......X...";
    const char* ride = "x.x.x.x.x.x.x.x.";

    auto intro = p.Chords(0, "Em | Em | C | B");
    Bass(bass, intro, riff, 28, 106);
    // The guitar's intro chords are built inline from the same start bar as intro.
    Comp(guitar, p.Chords(0, "E5 | E5 | C5 | B5"), "X..X..X.X..X..X.", 40, 3, 96);
    p.Line(hits, 0, "E5:2 r:14 | E5:2 r:14 | C5:2 r:14 | B4:2 r:2 B4:2 r:2 B4:2 r:2 B4:2 r:2", 100);
    p.Crash(drums, 0);
    p.Beat(drums, 0, 3, {{kKick, "x..x..x.x..x..x."}, {kHatClosed, "x.x.x.x.x.x.x.x."}});
    p.Beat(drums, 3, 1, {{kKick, "x.x.x.x.x.x.x.x."}, {kSnare, "....X...X.X.XXXX"}});

    // The A sections are at bars 4 and 20; Theme B fills bars 12-19 between them.
    for (int start : {4, 20}) {
        auto a = p.Chords(start, themeA);
        p.Line(lead, start, melodyA, start == 4 ? 100 : 106);
        Bass(bass, a, riff, 28, 106);
        Comp(guitar, p.Chords(start, powerA), chug, 40, 3, 90);
        Pad(strings, a, 52, 4, 64);
        p.Crash(drums, start);
        p.Beat(drums, start, 7, {{kKick, kick}, {kSnare, snare}, {kHatClosed, ride}});
        p.Beat(drums, start + 7, 1, {{kKick, kick}, {kSnare, "....X...xxxxXXXX"}});
    }

    // Theme B, bars 12-19: a straight sixteenth bass and one eight-bar groove call with no fill.
    auto b = p.Chords(12, themeB);
    p.Line(lead, 12, melodyB, 104);
    Bass(bass, b, "RRRRRRRRRRRRRRRR", 28, 100);
    Comp(guitar, p.Chords(12, powerB), "X-------X--X----", 40, 3, 88);
    Pad(strings, b, 55, 4, 70);
    p.Line(hits, 12,
           "G5:2 r:14 | F#5:2 r:14 | G5:2 r:14 | F#5:2 r:14 |"
           " E5:2 r:14 | F#5:2 r:14 | G5:2 r:14 | F#5:2 r:14",
           88);
    p.Crash(drums, 12);
    p.Beat(drums, 12, 8, {{kKick, "x..x..x.x..x..x."}, {kSnare, snare}, {kRide, ride}});

    // The bridge, bars 28-31, ends on B7, leading back to the Em of bar 0.
    auto bridge = p.Chords(28, "Em | C | Am | B7");
    p.Line(lead, 28, "B5:16 | C6:16 | E6:16 | D#6:16", 100);
    Bass(bass, bridge, riff, 28, 106);
    Comp(guitar, p.Chords(28, "E5 | C5 | A5 | B5"), chug, 40, 3, 92);
    Pad(strings, bridge, 52, 4, 72);
    p.Beat(drums, 28, 3, {{kKick, kick}, {kSnare, snare}, {kHatOpen, "..x...x...x...x."}});
    p.Beat(drums, 31, 1,
           {{kKick, kick},
            {kTomHigh, "x.x.x.x........."},
            {kTomMid, "........x.x....."},
            {kTomLow, "............XXXX"}});
    // 4 + 8 + 8 + 8 + 4 = 32 bars.
    return p.Finish(32);
}

// Stage clear: a short brass fanfare that broadens into its final chord and ends.
Song StageClearFanfare() {
    Piece p("2300", 126);
    p.Level(-8.2);
    // In 4/4 the change falls at tick 3840, the start of the last bar.
    p.TempoAt(2, 92); // the last bar broadens
    Part& trumpet = p.AddPart("Trumpet", 0, kTrumpet, 108, 64, 60);
    Part& brass = p.AddPart("Brass", 1, kBrassSection, 92, 44, 60);
    Part& strings = p.AddPart("Strings", 2, kStrings, 80, 84, 70);
    Part& tuba = p.AddPart("Tuba", 3, kTuba, 96, 64, 40);
    Part& timp = p.AddPart("Timpani", 4, kTimpani, 104, 64, 60);
    Part& drums = p.AddPart("Drums", midi::kDrumChannel, 0, 100, 64, 50);

    // Three chord bars; "Gb Ab" splits the middle bar between two chords.
    auto chords = p.Chords(0, "Bb | Gb Ab | Bb");
    // Each field's counts sum to 16, and the last bar holds one long note at a gate of 0.97.
    p.Line(trumpet, 0, "F5:2 F5:2 F5:2 Bb5:6 D6:4 | Db6:4 Bb5:2 Db6:2 Eb6:4 C6:4 | >D6:16", 106, 0,
           0.97);
    Comp(brass, chords, "X-----x-x-------", 53, 4, 92);
    Pad(strings, chords, 58, 4, 80);
    Bass(tuba, chords, "R-------R-------", 34, 96);
    p.Line(timp, 0, "Bb2:4 F2:4 Bb2:8 | Gb2:8 Ab2:8 | Bb2:2 Bb2:2 Bb2:2 Bb2:2 >Bb2:8", 104);
    p.Crash(drums, 0, 112);
    p.Beat(drums, 0, 1, {{kKick, "x.......x......."}});
    p.Beat(drums, 1, 1, {{kSnare, "o.o.o.o.x.x.xxXX"}});
    p.Crash(drums, 2, 124);
    // Hit is called directly because Crash only plays kCrash; the kick lands at tick 3840,
    // together with the crash above.
    Hit(drums, p.Bar(2), kKick, 120);
    // 3 bars, or 5760 ticks: every note of the broadened last bar has to fit before this end.
    return p.Finish(3);
}

// Launch pad: a calm hangar, D major, soft keys over a warm pad.
Song LaunchPadTheme() {
    Piece p("tk_f01", 88);
    // At -0.4 dB the keys' volume of 96 reads as about 96 × 0.98 ≈ 94.
    p.Level(-0.4);
    Part& keys = p.AddPart("Electric piano", 0, kElectricPiano, 96, 60, 70, 30);
    Part& pad = p.AddPart("Pad", 1, kWarmPad, 74, 40, 90);
    Part& bass = p.AddPart("Bass", 2, kFretlessBass, 94, 64, 30);
    Part& harp = p.AddPart("Harp", 3, kHarp, 62, 96, 80);
    Part& drums = p.AddPart("Drums", midi::kDrumChannel, 0, 80, 64, 60);

    // One eight-bar cycle that the loop below plays twice, ending on "Asus4 A" to lead back to
    // Dmaj7.
    const char* cycle = "Dmaj7 | Bm7 | Gmaj7 | A6 | Dmaj7 | F#m7 | Gmaj7 | Asus4 A";
    const char* first = "F#5:4 A5:4 C#6:8 | D6:6 C#6:2 A5:8 | B5:4 F#5:4 D5:8 | E5:8 F#5:8 |"
                        " A5:4 F#5:4 E5:4 F#5:4 | C#6:8 A5:8 | B5:6 A5:2 F#5:8 | D5:8 C#5:8";
    const char* second = "r:8 F#5:2 A5:2 D6:4 | C#6:4 B5:4 F#5:8 | G5:4 B5:4 D6:4 F#6:4 | E6:16 |"
                         " D6:4 C#6:4 A5:8 | E5:4 F#5:4 A5:8 | B5:8 D6:8 | E6:8 C#6:8";
    const char* hats = "x.o.x.o.x.o.x.o.";
    const char* shaker = "..x...x...x...x.";

    // Bars 0-7 and 8-15. start picks the melody, the pad and bass variant, and the harp pattern
    // for each pass.
    for (int start : {0, 8}) {
        auto c = p.Chords(start, cycle);
        p.Line(keys, start, start == 0 ? first : second, 84, 0, 0.97);
        // The second time round the pad opens up, the bass lifts into each bar and the harp
        // climbs further.
        Pad(pad, c, start == 0 ? 50 : 55, 4, 64);
        Bass(bass, c, start == 0 ? "R-----R---5-----" : "R-----R---5---8-", 33, 88);
        Arp(harp, c, start == 0 ? "0.1.2.3.4.3.2.1." : "0.2.1.3.2.4.3.5.", 62, 52);
    }
    // Bars 0-1 have only the hat and shaker.
    p.Beat(drums, 0, 2, {{kHatClosed, hats}, {kMaracas, shaker}}, 64);
    // These strings hold two bars, 16 characters each with a space between them, while the shaker
    // line keeps one bar.
    p.Beat(drums, 2, 2,
           {{kKick, "x............... x.........x....."},
            {kSideStick, "................ ............x.x."},
            {kHatClosed, hats},
            {kMaracas, shaker}},
           64);
    // A two-bar groove: the second bar answers with a pushed kick, a ghost rim and an open hat.
    const std::initializer_list<DrumLine> groove = {
        {kKick, "x.........x..... x.........x..x.."},
        {kSideStick, "....x.......x... ....x.......x..o"},
        {kHatClosed, "x.o.x.o.x.o.x.o. x.o.x.o.x.o.x..."},
        {kHatOpen, "................ ..............x."},
        {kMaracas, shaker}};
    // The groove covers bars from 4 and from 8 with counts of 3 and 7, stopping one bar short of
    // the pickups at bars 7 and 15.
    p.Beat(drums, 4, 3, groove, 70);
    p.Beat(drums, 8, 7, groove, 70);
    // Soft tom pickups close each eight-bar cycle; a light cymbal opens the second.
    for (int bar : {7, 15})
        p.Beat(drums, bar, 1,
               {{kKick, "x.........x....."},
                {kSideStick, "....x..........."},
                {kHatClosed, "x.o.x.o.x.o....."},
                {kTomMid, "..........x.x..."},
                {kTomLow, "..............xx"}},
               66);
    // A soft crash, velocity 70, marks the start of the second cycle.
    p.Crash(drums, 8, 70);
    // 16 bars, 30720 ticks: two full cycles.
    return p.Finish(16);
}

// Take-off: a G-minor drive that builds from a pulsing bass into the full band.
Song TakeOffTheme() {
    Piece p("mission", 150);
    // At -9.5 dB the bass volume of 108 reads as about 108 × 0.58 ≈ 63.
    p.Level(-9.5);
    Part& lead = p.AddPart("Lead brass", 0, kSynthBrass, 100, 64, 50, 30);
    Part& strings = p.AddPart("Strings", 1, kStrings, 78, 40, 70);
    Part& bass = p.AddPart("Bass", 2, kSynthBass1, 108, 64, 10);
    Part& arp = p.AddPart("Arpeggio", 3, kSquareLead, 54, 92, 50);
    Part& poly = p.AddPart("Poly synth", 4, kPolySynth, 70, 30, 60);
    Part& drums = p.AddPart("Drums", midi::kDrumChannel, 0, 102, 64, 30);

    // The pulse plays under the eight-bar intro and again under the turn.
    const char* pulse = "RRRRRRRRRRRRRRRR";
    const char* fourFloor = "x...x...x...x...";
    const char* snare = "....x.......x...";
    const char* hats = "x.x.x.x.x.x.x.x.";

    // The intro runs bars 0-7; bass and arpeggio play it all, while the strings and poly synth
    // join at bar 4.
    auto intro = p.Chords(0, "Gm | Gm | Eb | F | Gm | Gm | Eb | F");
    Bass(bass, intro, pulse, 31, 98);
    Arp(arp, intro, "0.1.2.1.0.1.2.1.", 62, 58);
    p.Beat(drums, 0, 3, {{kHatClosed, hats}}, 84);
    p.Beat(drums, 3, 1, {{kHatClosed, hats}, {kKick, fourFloor}}, 90);
    // Chords(4, ...) is called twice, once for the strings and once for the poly synth; both match
    // bars 4-7 of the intro text.
    Pad(strings, p.Chords(4, "Gm | Gm | Eb | F"), 55, 4, 68);
    Comp(poly, p.Chords(4, "Gm | Gm | Eb | F"), "x..x..x.x..x..x.", 55, 3, 70);
    p.Crash(drums, 4, 100);
    p.Beat(drums, 4, 3, {{kKick, fourFloor}, {kSnare, snare}, {kHatOpen, "..x...x...x...x."}});
    p.Beat(drums, 7, 1, {{kKick, fourFloor}, {kSnare, "x.x.x.x.xxxxXXXX"}});

    // Theme A, bars 8-15, with its fill at bar 15.
    auto a = p.Chords(8, "Gm | Eb | Bb | F | Gm | Eb | Cm | D");
    p.Line(lead, 8,
           "G5:6 D5:2 G5:4 A5:4 | Bb5:6 A5:2 G5:4 Eb5:4 | F5:4 Bb5:4 D6:8 | C6:6 A5:2 F5:8 |"
           " G5:4 Bb5:4 D6:6 C6:2 | Bb5:4 G5:4 Eb5:8 | Eb5:4 G5:4 C6:4 Bb5:4 | A5:8 F#5:8",
           102);
    Bass(bass, a, "R.RR.RR.R.RR.R8.", 31, 104);
    Pad(strings, a, 55, 4, 66);
    Arp(arp, a, "0123012301230123", 62, 50);
    p.Crash(drums, 8);
    p.Beat(
        drums, 8, 7,
        {{kKick, fourFloor}, {kSnare, snare}, {kHatClosed, hats}, {kHatOpen, "..............x."}});
    p.Beat(drums, 15, 1, {{kKick, fourFloor}, {kSnare, "....x.......xxXX"}});

    // Theme B, bars 16-23, in one eight-bar groove call.
    auto b = p.Chords(16, "Eb | F | Dm | Gm | Cm | F | D | D7");
    p.Line(lead, 16,
           "G5:4 Bb5:4 Eb6:8 | D6:4 C6:4 A5:8 | F5:4 A5:4 D6:8 | D6:6 C6:2 Bb5:8 |"
           " C6:4 Eb6:4 G6:8 | F6:6 Eb6:2 C6:8 | D6:8 A5:8 | F#5:4 A5:4 C6:8",
           106);
    Bass(bass, b, "R-R-R-R-R-R-R-8-", 31, 104);
    Pad(strings, b, 55, 4, 70);
    Comp(poly, b, "x..x..x.x..x..x.", 55, 3, 68);
    Arp(arp, b, "0123432101234321", 62, 48);
    p.Crash(drums, 16);
    p.Beat(drums, 16, 8, {{kKick, fourFloor}, {kSnare, snare}, {kRide, hats}});

    // The turn, bars 24-27, ends on D, leading back to the Gm of bar 0.
    auto turn = p.Chords(24, "Eb | F | Gm | D");
    p.Line(lead, 24, "G5:16 | A5:16 | Bb5:8 D6:8 | F#5:8 A5:8", 100);
    Bass(bass, turn, pulse, 31, 100);
    Pad(strings, turn, 55, 4, 72);
    Arp(arp, turn, "0.1.2.1.0.1.2.1.", 62, 56);
    p.Beat(drums, 24, 3, {{kKick, fourFloor}, {kSnare, snare}, {kHatClosed, hats}});
    p.Beat(drums, 27, 1,
           {{kKick, fourFloor},
            {kTomHigh, "x.x.x..........."},
            {kTomMid, "......x.x......."},
            {kTomLow, "..........x.XXXX"}});
    // 8 + 8 + 8 + 4 = 28 bars, or 53760 ticks.
    return p.Finish(28);
}

// Kept beside the others but never played: a lonely flute over strings.
Song LoneFlute() {
    Piece p("lone", 72);
    // At -1.4 dB the flute's volume of 100 reads as about 100 × 0.92 ≈ 92.
    p.Level(-1.4);
    Part& flute = p.AddPart("Flute", 0, kFlute, 100, 64, 90);
    Part& strings = p.AddPart("Strings", 1, kSlowStrings, 66, 40, 90);
    Part& cello = p.AddPart("Cello", 2, kCello, 80, 50, 80);
    Part& harp = p.AddPart("Harp", 3, kHarp, 60, 90, 80);

    // Eight bars; "Esus4 E" and "Bm7b5 E" each split a bar between two chords.
    auto chords = p.Chords(0, "Am | Fmaj7 | Dm7 | Esus4 E | Am | Fmaj7 | Bm7b5 E | Am");
    p.Line(flute, 0,
           "E5:6 D5:2 C5:4 B4:4 | A4:8 C5:4 E5:4 | F5:6 E5:2 D5:4 C5:4 | A4:8 G#4:8 |"
           " C5:4 E5:4 A5:8 | G5:6 F5:2 E5:8 | D5:8 B4:4 G#4:4 | A4:16",
           92, 0, 0.97);
    Pad(strings, chords, 57, 3, 56);
    // The cello takes the bass role through Bass, with one held root per bar.
    Bass(cello, chords, "R---------------", 36, 78);
    Arp(harp, chords, "0-1-2-1-3-1-2-1-", 57, 50);
    // 8 bars, 15360 ticks; like the piano piece, there is no drum part.
    return p.Finish(8);
}

// Pairs an output file name with the function that composes it; the function runs only when
// WriteMusic reaches its entry.
struct MusicPiece {
    const char* fileName;
    Song (*compose)();
};

// File names as the game looks them up (case matters).
const MusicPiece kPieces[] = {
    {"01jdrive.mid", TitleTheme},   {"dayandda.mid", StageOne},    {"cheerful.mid", StageTwo},
    {"deepdyed.mid", StageThree},   {"dregsofs.mid", StageFour},   {"potentia.mid", PianoMiniature},
    {"Battle.mid", BattleTheme},    {"Edge.mid", BossTheme},       {"2300.mid", StageClearFanfare},
    {"tk_f01.mid", LaunchPadTheme}, {"mission.mid", TakeOffTheme}, {"lone.mid", LoneFlute},
};

} // namespace

// Composes each entry of kPieces in table order, encodes it and writes it under outDir/"mid". If
// EncodeSong throws std::logic_error for a piece, the exception leaves the loop, so later pieces
// are not written while files already written stay.
void WriteMusic(const std::filesystem::path& outDir) {
    // Created before the loop, so every WriteBytes call has its folder.
    const std::filesystem::path dir = outDir / "mid";
    audio_out::MakeFolder(dir);
    for (const MusicPiece& piece : kPieces)
        audio_out::WriteBytes(dir / piece.fileName, midi::EncodeSong(piece.compose()));
}

} // namespace assetgen
