// The soundfont's preset data cut down to some presets: what stays, how it is renumbered, what
// the synthesizer would fall back to, and damaged tables refused with a reason. (That the game's
// pieces sound the same from the reduced soundfont as from the whole one is tested with the
// real soundfont beside the music's loudness.)
#include "soundfont_subset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, int v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
int Get16(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

// A preset or instrument header: its name, then (for presets) program and bank, then its first
// zone; the other fields stay zero.
Bytes Preset(const char* name, int bank, int program, int bag) {
    Bytes r(20, 0);
    std::memcpy(r.data(), name, std::strlen(name));
    Put16(r, program);
    Put16(r, bank);
    Put16(r, bag);
    r.resize(38, 0);
    return r;
}
Bytes Instrument(const char* name, int bag) {
    Bytes r(20, 0);
    std::memcpy(r.data(), name, std::strlen(name));
    Put16(r, bag);
    return r;
}
Bytes Pairs(std::initializer_list<std::pair<int, int>> pairs) {
    Bytes b;
    for (auto [x, y] : pairs)
        Put16(b, x), Put16(b, y);
    return b;
}

struct Tables {
    std::map<std::string, Bytes> t;
    Bytes Join() const {
        Bytes out;
        for (const char* id :
             {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"}) {
            auto it = t.find(id);
            if (it == t.end()) continue;
            out.insert(out.end(), id, id + 4);
            const auto size = static_cast<uint32_t>(it->second.size());
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<uint8_t>(size >> (8 * i)));
            out.insert(out.end(), it->second.begin(), it->second.end());
        }
        return out;
    }
};

Tables Split(const Bytes& data) {
    Tables tables;
    for (size_t at = 0; at + 8 <= data.size();) {
        const uint32_t size = data[at + 4] | data[at + 5] << 8 | data[at + 6] << 16 |
                              static_cast<uint32_t>(data[at + 7]) << 24;
        tables.t[std::string(data.begin() + at, data.begin() + at + 4)] =
            Bytes(data.begin() + at + 8, data.begin() + at + 8 + size);
        at += 8 + size;
    }
    return tables;
}

// Three presets (a piano, strings, a drum kit), each on an instrument of its own that plays one
// sample over one key range, and the three samples.
Tables Font() {
    Tables f;
    for (const Bytes& r : {Preset("Piano", 0, 0, 0), Preset("Strings", 0, 48, 1),
                           Preset("Drums", 128, 0, 2), Preset("EOP", 0, 0, 3)})
        f.t["phdr"].insert(f.t["phdr"].end(), r.begin(), r.end());
    f.t["pbag"] = Pairs({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    f.t["pmod"] = Bytes(10, 0);
    f.t["pgen"] = Pairs({{41, 0}, {41, 1}, {41, 2}, {0, 0}}); // generator 41: the instrument
    for (const Bytes& r : {Instrument("Piano", 0), Instrument("Strings", 1), Instrument("Drums", 2),
                           Instrument("EOI", 3)})
        f.t["inst"].insert(f.t["inst"].end(), r.begin(), r.end());
    f.t["ibag"] = Pairs({{0, 0}, {2, 0}, {4, 0}, {6, 0}});
    f.t["imod"] = Bytes(10, 0);
    // Key range (43), then the sample (53).
    f.t["igen"] =
        Pairs({{43, 0x7f00}, {53, 0}, {43, 0x7f00}, {53, 1}, {43, 0x5123}, {53, 2}, {0, 0}});
    for (int i = 0; i < 4; ++i) {
        Bytes sample(46, static_cast<uint8_t>('a' + i));
        f.t["shdr"].insert(f.t["shdr"].end(), sample.begin(), sample.end());
    }
    return f;
}

std::vector<std::string> PresetNames(const Tables& t) {
    std::vector<std::string> names;
    const Bytes& phdr = t.t.at("phdr");
    for (size_t at = 0; at + 38 <= phdr.size(); at += 38)
        names.emplace_back(reinterpret_cast<const char*>(&phdr[at]));
    return names;
}

TEST(SoundFontSubsetTest, KeepsThePresetsAskedForWithTheirInstrumentsRenumbered) {
    std::string problem;
    const Bytes reduced = kvsdl::ReducePresetData(Font().Join(), {{0, 48}}, problem);
    ASSERT_FALSE(reduced.empty()) << problem;
    const Tables t = Split(reduced);
    EXPECT_EQ(PresetNames(t), (std::vector<std::string>{"Strings", "EOP"}));
    EXPECT_EQ(Get16(t.t.at("phdr"), 24), 0);      // its zones start at the first bag
    EXPECT_EQ(Get16(t.t.at("phdr"), 38 + 24), 1); // the closing record after them
    EXPECT_EQ(t.t.at("pgen"), Pairs({{41, 0}, {0, 0}})) << "the instrument renumbered";
    EXPECT_EQ(t.t.at("inst").size(), 2u * 22);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.t.at("inst").data())), "Strings");
    EXPECT_EQ(t.t.at("ibag"), Pairs({{0, 0}, {2, 0}}));
    EXPECT_EQ(t.t.at("igen"), Pairs({{43, 0x7f00}, {53, 1}, {0, 0}}))
        << "the zone keeps its sample's number";
    EXPECT_EQ(t.t.at("shdr"), Font().t.at("shdr")) << "every sample header stays";
}

// A preset the font lacks is played by the synthesizer with another one, which is kept instead.
TEST(SoundFontSubsetTest, KeepsWhatTheSynthesizerFallsBackToForMissingPresets) {
    const struct {
        const char* name;
        kvsdl::MidiPreset asked;
        std::vector<std::string> kept;
    } cases[] = {
        {"a program in another bank: the same program of bank 0", {8, 48}, {"Strings", "EOP"}},
        {"a program no bank has: the first piano", {0, 30}, {"Piano", "EOP"}},
        {"another drum kit: the standard kit", {128, 25}, {"Drums", "EOP"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        const Bytes reduced = kvsdl::ReducePresetData(Font().Join(), {c.asked}, problem);
        ASSERT_FALSE(reduced.empty()) << problem;
        EXPECT_EQ(PresetNames(Split(reduced)), c.kept);
    }
}

TEST(SoundFontSubsetTest, DamagedTablesAreRefusedWithAReason) {
    const struct {
        const char* name;
        void (*damage)(Tables&);
    } cases[] = {
        {"a table missing", [](Tables& f) { f.t.erase("igen"); }},
        {"a table of broken records", [](Tables& f) { f.t["pbag"].pop_back(); }},
        {"a preset's zones past the bags",
         [](Tables& f) { f.t["phdr"][38 + 38 + 24] = 9; }}, // Drums' first bag
        {"an instrument that is not there", [](Tables& f) { f.t["pgen"][4 + 2] = 7; }},
        {"a zone's generators past their table", [](Tables& f) { f.t["ibag"][3 * 4] = 40; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tables f = Font();
        c.damage(f);
        std::string problem;
        EXPECT_TRUE(kvsdl::ReducePresetData(f.Join(), {{0, 48}, {128, 0}}, problem).empty());
        EXPECT_FALSE(problem.empty());
    }
    // A chunk that claims more than there is.
    Bytes truncated = Font().Join();
    truncated.resize(truncated.size() - 5);
    std::string problem;
    EXPECT_TRUE(kvsdl::ReducePresetData(truncated, {{0, 48}}, problem).empty());
    EXPECT_FALSE(problem.empty());
}

} // namespace
