/*
 * Serves a SoundFont 2 file to the synthesizer with its preset data cut down to the presets a
 * caller asks for, plus the ones the synthesizer plays in their place. ReduceSoundFont parses the
 * RIFF layout, finds the final "LIST pdta" chunk, rebuilds its nine tables through
 * ReducePresetData and stores the result in a registry keyed by path. The loader from
 * AddReducingLoader then opens registered paths through its file callbacks, which present the
 * original bytes up to the preset data followed by the rebuilt chunk. A path must be reduced
 * before the synthesizer loads it for the reduction to apply. Unregistered paths, and files whose
 * size has changed since reduction, fall through to the synthesizer's own loader.
 */
#include "soundfont_subset.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace kvsdl {

namespace {

// The top byte is widened to uint32_t before its shift, so a byte of 128 or more is not shifted
// into the sign bit of an int.
uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
// Only the low 16 bits of v are written; for example, 70000 is stored as 4464.
void Put16(uint8_t* p, size_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Append32(std::vector<uint8_t>& out, size_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The nine tables of the preset data, in the order of the format, with their record sizes.
constexpr std::array<const char*, 9> kTables = {"phdr", "pbag", "pmod", "pgen", "inst",
                                                "ibag", "imod", "igen", "shdr"};
// Indexed by the enum below, as is kTables.
constexpr std::array<size_t, 9> kRecord = {38, 4, 10, 4, 22, 4, 10, 4, 46};
enum { kPhdr, kPbag, kPmod, kPgen, kInst, kIbag, kImod, kIgen, kShdr };
constexpr uint16_t kInstrumentGenerator = 41;
constexpr int kDrumBank = 128;

using Table = std::vector<uint8_t>;

// Copies the zones [first, end) of a preset or instrument (`bags`, with their generators and
// modulators) to the end of the new tables, renumbering; `rewrite` may change a generator.
template <typename Rewrite>
bool CopyZones(const Table& bags, const Table& gens, const Table& mods, size_t first, size_t end,
               Table& newBags, Table& newGens, Table& newMods, Rewrite rewrite) {
    // A bag record holds a generator index and then a modulator index, and zone b runs from bag b
    // to bag b+1. That is why end must be below bagCount: the last zone reads the bag after it.
    const size_t bagCount = bags.size() / 4, genCount = gens.size() / 4,
                 modCount = mods.size() / 10;
    if (first > end || end >= bagCount) return false;
    for (size_t b = first; b < end; ++b) {
        const size_t g0 = Le16(&bags[b * 4]), g1 = Le16(&bags[(b + 1) * 4]);
        const size_t m0 = Le16(&bags[b * 4 + 2]), m1 = Le16(&bags[(b + 1) * 4 + 2]);
        if (g0 > g1 || g1 > genCount || m0 > m1 || m1 > modCount) return false;
        uint8_t bag[4];
        // The new bag points at the current end of the new tables; if 3 generators were already
        // copied, it gets index 3.
        Put16(bag, newGens.size() / 4);
        Put16(bag + 2, newMods.size() / 10);
        newBags.insert(newBags.end(), bag, bag + 4);
        for (size_t g = g0; g < g1; ++g) {
            std::array<uint8_t, 4> gen;
            std::copy_n(&gens[g * 4], 4, gen.begin());
            // A false from rewrite aborts the whole copy.
            if (!rewrite(gen)) return false;
            newGens.insert(newGens.end(), gen.begin(), gen.end());
        }
        newMods.insert(newMods.end(), &mods[m0 * 10], &mods[m1 * 10]);
    }
    return true;
}

// The closing records of a table of presets or instruments and of its zones.
void Terminate(const Table& heads, size_t headSize, size_t bagField, Table& newHeads,
               Table& newBags, Table& newGens, Table& newMods) {
    // Copies the old closing record whole, keeping its name. heads holds at least one record
    // because the caller has already checked that it is non-empty.
    Table last(heads.end() - static_cast<std::ptrdiff_t>(headSize), heads.end());
    Put16(&last[bagField], newBags.size() / 4);
    newHeads.insert(newHeads.end(), last.begin(), last.end());
    uint8_t bag[4];
    // The closing bag points just past the last real generator and modulator; the all-zero records
    // appended next are the terminal ones.
    Put16(bag, newGens.size() / 4);
    Put16(bag + 2, newMods.size() / 10);
    newBags.insert(newBags.end(), bag, bag + 4);
    newGens.insert(newGens.end(), 4, 0);
    newMods.insert(newMods.end(), 10, 0);
}

// A reduced soundfont: the file up to its preset data read as it is (but for the size in the
// RIFF header), then the reduced preset data from memory.
struct Reduced {
    // OpenReduced compares this with the file's current size to spot a file that has changed.
    uint64_t fileSize = 0; // of the file on disk when it was reduced
    // Offset of the "LIST" header of the preset data chunk; everything before it is served from
    // disk.
    uint64_t presetDataAt = 0;
    std::vector<uint8_t> presetList; // the whole "LIST pdta" chunk
    uint64_t Size() const { return presetDataAt + presetList.size(); }
};

// Guards Registry(). Entries are shared and const, so an open handle keeps its data alive even
// after the entry is erased or replaced.
std::mutex registryLock;
std::map<std::string, std::shared_ptr<const Reduced>>& Registry() {
    static std::map<std::string, std::shared_ptr<const Reduced>> registry;
    return registry;
}

struct OpenFile {
    std::FILE* file = nullptr;
    std::shared_ptr<const Reduced> reduced;
    // Position in the served stream, not in the file on disk.
    uint64_t at = 0;
};

uint64_t FileSize(const std::string& path) {
    struct stat info {};
    // A failed stat gives 0.
    return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// The registry lock is released before stat and fopen, so a concurrent re-reduction only affects
// later opens.
void* OpenReduced(const char* path) {
    std::shared_ptr<const Reduced> reduced;
    {
        std::lock_guard<std::mutex> hold(registryLock);
        auto it = Registry().find(path);
        if (it == Registry().end()) return nullptr; // the synthesizer's own loader opens it
        reduced = it->second;
    }
    // A file changed since it was reduced is left to the synthesizer's own loader, whole.
    if (FileSize(path) != reduced->fileSize) return nullptr;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    return new OpenFile{file, std::move(reduced), 0};
}

int ReadReduced(void* buffer, fluid_long_long_t count, void* handle) {
    auto* f = static_cast<OpenFile*>(handle);
    const Reduced& r = *f->reduced;
    // A read must fit wholly inside the served size; a short read fails instead of returning fewer
    // bytes.
    if (count < 0 || f->at + static_cast<uint64_t>(count) > r.Size()) return FLUID_FAILED;
    auto* out = static_cast<uint8_t*>(buffer);
    auto left = static_cast<uint64_t>(count);
    if (f->at < r.presetDataAt) {
        const uint64_t n = std::min(left, r.presetDataAt - f->at);
        if (fseeko(f->file, static_cast<off_t>(f->at), SEEK_SET) != 0 ||
            std::fread(out, 1, n, f->file) != n)
            return FLUID_FAILED;
        // Each byte is tested by its absolute position, so a read that starts at offset 6 still
        // receives bytes 2 and 3 of the new size. For a served size of 1000, bytes 4 to 7 hold 992
        // in little-endian order.
        for (uint64_t i = 0; i < n; ++i) // the RIFF chunk's size: bytes 4 to 7
            if (f->at + i >= 4 && f->at + i < 8)
                out[i] = static_cast<uint8_t>((r.Size() - 8) >> (8 * (f->at + i - 4)));
        f->at += n;
        out += n;
        left -= n;
    }
    if (left > 0) {
        // The size check above guarantees that the rest lies inside presetList.
        std::memcpy(out, r.presetList.data() + (f->at - r.presetDataAt), left);
        f->at += left;
    }
    return FLUID_OK;
}

int SeekReduced(void* handle, fluid_long_long_t offset, int origin) {
    auto* f = static_cast<OpenFile*>(handle);
    const auto size = static_cast<int64_t>(f->reduced->Size());
    // SEEK_END, and any unrecognised origin, counts from the served size; seeking to exactly that
    // size is allowed.
    const int64_t base = origin == SEEK_SET   ? 0
                         : origin == SEEK_CUR ? static_cast<int64_t>(f->at)
                                              : size;
    const int64_t to = base + offset;
    if (to < 0 || to > size) return FLUID_FAILED;
    f->at = static_cast<uint64_t>(to);
    return FLUID_OK;
}

fluid_long_long_t TellReduced(void* handle) {
    return static_cast<fluid_long_long_t>(static_cast<OpenFile*>(handle)->at);
}

int CloseReduced(void* handle) {
    auto* f = static_cast<OpenFile*>(handle);
    // Frees only this handle; the Reduced data lives on while the registry or another handle holds
    // it.
    std::fclose(f->file);
    delete f;
    return FLUID_OK;
}

} // namespace

// presetData is the body of the pdta chunk after its "pdta" tag. Failure returns an empty vector
// and sets problem; success is never empty, because the closing records are always written.
std::vector<uint8_t> ReducePresetData(const std::vector<uint8_t>& presetData,
                                      const std::vector<MidiPreset>& presets,
                                      std::string& problem) {
    std::array<Table, 9> t;
    std::vector<int> order; // the tables in the order they come
    // Each sub-chunk has a 4-byte id and a 4-byte size and is padded to an even length. Unknown
    // ids are skipped, and a pad byte past the end simply ends the loop.
    for (size_t at = 0; at + 8 <= presetData.size();) {
        const uint32_t size = Le32(&presetData[at + 4]);
        if (size > presetData.size() - at - 8) {
            problem = "a preset table runs past its chunk";
            return {};
        }
        for (size_t i = 0; i < kTables.size(); ++i)
            if (std::memcmp(&presetData[at], kTables[i], 4) == 0) {
                t[i].assign(presetData.begin() + static_cast<std::ptrdiff_t>(at + 8),
                            presetData.begin() + static_cast<std::ptrdiff_t>(at + 8 + size));
                order.push_back(static_cast<int>(i));
            }
        at += 8 + size + (size & 1);
    }
    // Each of the nine tables must appear exactly once, be non-empty and hold whole records; a
    // duplicate id fails the count.
    for (size_t i = 0; i < kTables.size(); ++i)
        if (t[i].size() % kRecord[i] != 0 || t[i].empty() ||
            std::count(order.begin(), order.end(), static_cast<int>(i)) != 1) {
            problem = std::string("the preset table ") + kTables[i] + " is missing or damaged";
            return {};
        }
    // Safe from underflow, because each table holds at least one record.
    const size_t presetCount = t[kPhdr].size() / 38 - 1; // without the closing record
    const size_t instrumentCount = t[kInst].size() / 22 - 1;

    // The presets kept: those asked for, or what the synthesizer plays in their place.
    std::set<MidiPreset> present, keep;
    // A preset header has its program at byte 20, its bank at 22 and its first bag at 24, and is
    // stored here as {bank, program}.
    for (size_t i = 0; i < presetCount; ++i)
        present.insert({Le16(&t[kPhdr][i * 38 + 22]), Le16(&t[kPhdr][i * 38 + 20])});
    // For example, a request for {5, 30} that the file lacks keeps {0, 30} if present, and
    // otherwise {0, 0}. A fallback that the file also lacks matches no header below and adds
    // nothing.
    for (const MidiPreset& p : presets) {
        if (present.count(p))
            keep.insert(p);
        else if (p.bank == kDrumBank)
            keep.insert({kDrumBank, 0});
        else if (present.count({0, p.program}))
            keep.insert({0, p.program});
        else
            keep.insert({0, 0});
    }

    std::array<Table, 9> n;
    // The sample headers are copied whole, so the sample numbers in instrument generators stay
    // valid without renumbering.
    n[kShdr] = t[kShdr];
    std::map<size_t, size_t> newInstrument; // old number -> new
    std::vector<size_t> instruments;        // old numbers, in their new order
    // Instruments are numbered anew in the order of their first reference. For kept presets
    // referring to 7, 3, 7, the mapping is 7 to 0 and 3 to 1, and instruments holds [7, 3]. An
    // index at or past instrumentCount, including the closing record, fails.
    auto renumber = [&](std::array<uint8_t, 4>& gen) {
        if (Le16(gen.data()) != kInstrumentGenerator) return true;
        const size_t old = Le16(gen.data() + 2);
        if (old >= instrumentCount) return false;
        auto [it, added] = newInstrument.try_emplace(old, instruments.size());
        if (added) instruments.push_back(old);
        Put16(gen.data() + 2, it->second);
        return true;
    };
    for (size_t i = 0; i < presetCount; ++i) {
        const uint8_t* head = &t[kPhdr][i * 38];
        if (!keep.count({Le16(head + 22), Le16(head + 20)})) continue;
        Table record(head, head + 38);
        Put16(&record[24], n[kPbag].size() / 4);
        n[kPhdr].insert(n[kPhdr].end(), record.begin(), record.end());
        // The zone range ends at the next header's bag index; a next header always exists, since
        // the closing record follows the last preset.
        if (!CopyZones(t[kPbag], t[kPgen], t[kPmod], Le16(head + 24), Le16(head + 38 + 24),
                       n[kPbag], n[kPgen], n[kPmod], renumber)) {
            problem = "a preset's zones lie outside their tables";
            return {};
        }
    }
    Terminate(t[kPhdr], 38, 24, n[kPhdr], n[kPbag], n[kPgen], n[kPmod]);
    // Only instruments referenced by kept presets are copied, and their generators are left
    // unchanged.
    for (size_t old : instruments) {
        const uint8_t* head = &t[kInst][old * 22];
        Table record(head, head + 22);
        Put16(&record[20], n[kIbag].size() / 4);
        n[kInst].insert(n[kInst].end(), record.begin(), record.end());
        if (!CopyZones(t[kIbag], t[kIgen], t[kImod], Le16(head + 20), Le16(head + 22 + 20),
                       n[kIbag], n[kIgen], n[kImod],
                       [](std::array<uint8_t, 4>&) { return true; })) {
            problem = "an instrument's zones lie outside their tables";
            return {};
        }
    }
    Terminate(t[kInst], 22, 20, n[kInst], n[kIbag], n[kIgen], n[kImod]);

    std::vector<uint8_t> out;
    // Tables are written in the order they were found. Every record size is even, so no padding
    // byte is needed.
    for (int i : order) {
        out.insert(out.end(), kTables[static_cast<size_t>(i)], kTables[static_cast<size_t>(i)] + 4);
        Append32(out, n[static_cast<size_t>(i)].size());
        out.insert(out.end(), n[static_cast<size_t>(i)].begin(), n[static_cast<size_t>(i)].end());
    }
    return out;
}

void AddReducingLoader(fluid_synth_t* synth, fluid_settings_t* settings) {
    // If the loader cannot be created, nothing is added and every file loads whole.
    fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
    if (!loader) return;
    fluid_sfloader_set_callbacks(loader, OpenReduced, ReadReduced, SeekReduced, TellReduced,
                                 CloseReduced);
    fluid_synth_add_sfloader(synth, loader); // tried before the synthesizer's own loader
}

// Handles already open keep serving the reduced data they were opened with.
void ReadSoundFontWhole(const std::string& path) {
    std::lock_guard<std::mutex> hold(registryLock);
    Registry().erase(path);
}

bool ReduceSoundFont(const std::string& path, const std::vector<MidiPreset>& presets,
                     std::string& problem) {
    // Any failure below therefore leaves the path to be read whole.
    ReadSoundFontWhole(path); // until it is reduced anew
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (!file) {
        problem = "cannot be opened";
        return false;
    }
    auto read = [&](uint64_t at, void* to, size_t n) {
        return fseeko(file.get(), static_cast<off_t>(at), SEEK_SET) == 0 &&
               std::fread(to, 1, n, file.get()) == n;
    };
    auto r = std::make_shared<Reduced>();
    // Recorded before parsing; OpenReduced refuses the reduction if this size later differs.
    r->fileSize = FileSize(path);
    uint8_t head[12];
    if (!read(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "sfbk", 4) != 0) {
        problem = "not a SoundFont 2 file";
        return false;
    }
    // The RIFF size excludes its own 8-byte header. If several pdta lists exist, the last one
    // found wins.
    const uint64_t end = 8 + uint64_t{Le32(head + 4)};
    uint32_t presetSize = 0;
    for (uint64_t at = 12; at + 12 <= end;) {
        uint8_t chunk[12];
        if (!read(at, chunk, 12)) break;
        const uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "LIST", 4) == 0 && std::memcmp(chunk + 8, "pdta", 4) == 0) {
            r->presetDataAt = at;
            presetSize = size;
        }
        at += 8 + uint64_t{size} + (size & 1);
    }
    // The preset data must close the file, as the format has it, and hold a sane amount.
    if (r->presetDataAt == 0 || r->presetDataAt + 8 + presetSize != end || end > r->fileSize ||
        presetSize < 4 || presetSize > (64u << 20)) {
        problem = "its preset data is not where the format puts it";
        return false;
    }
    std::vector<uint8_t> body(presetSize - 4);
    // The body starts after "LIST", its size and the "pdta" tag, 12 bytes in.
    if (!read(r->presetDataAt + 12, body.data(), body.size())) {
        problem = "its preset data cannot be read";
        return false;
    }
    std::vector<uint8_t> reduced = ReducePresetData(body, presets, problem);
    if (reduced.empty()) return false;
    r->presetList = {'L', 'I', 'S', 'T'};
    // The LIST size counts the "pdta" tag as well as the tables.
    Append32(r->presetList, reduced.size() + 4);
    r->presetList.insert(r->presetList.end(), {'p', 'd', 't', 'a'});
    r->presetList.insert(r->presetList.end(), reduced.begin(), reduced.end());
    std::lock_guard<std::mutex> hold(registryLock);
    Registry()[path] = std::move(r);
    return true;
}

} // namespace kvsdl
