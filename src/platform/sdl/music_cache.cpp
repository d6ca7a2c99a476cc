/*
 * Renders a MIDI piece through fresh synthesizers and encodes it into one Ogg Vorbis stream
 * holding the looping passes and then the played-once ending. It stores that stream behind an
 * 80-byte header checked by a hash, and later maps the file and plays it by decoding. RenderPiece
 * feeds VorbisWriter, EncodeEntry puts the header and checksum in front, and WriteEntryFile puts
 * the bytes in place through a temporary file that is renamed. CacheEntry::Open rejects a file
 * unless its magic, version, key, loop points, size and checksum all agree. The shared entry then
 * keeps the mapping alive for CachedPiecePlayer, whose Decoder reads the Vorbis bytes straight
 * from it. SoundFontHash and MusicCacheName give the names entries go under, and soundfont hashes
 * are remembered in a text file in the same folder.
 */
#include "music_cache.h"

#include "music_synth.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kvsdl {

namespace {

// The first 8 bytes of every entry; CacheEntry::Open compares all eight, so the terminating zero
// is part of the check.
constexpr char kMagic[8] = {'K', 'V', 'M', 'U', 'S', 'I', 'C', '\0'};
// ClearMusicCache removes any name containing this, so leftover ".kvm.partNNN" temporaries go too.
constexpr const char* kSuffix = ".kvm";
constexpr const char* kFontHashes = "soundfonts.txt";
// 8 magic bytes, 4 of version, 4 of rate, then eight 8-byte fields: piece hash, font hash, length,
// loopStart, loopEnd, ending, payload size and checksum. That makes 80 bytes, and field k sits at
// 16 + 8k.
constexpr size_t kHeaderBytes = 8 + 4 + 4 + 8 * 8;
// Frames the synthesizer renders at a time, and so where a pass can start.
constexpr int kBlock = 64;

// Appends the low `bytes` bytes of v, least significant first: Put(out, 0x0102, 2) appends 0x02
// then 0x01.
void Put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The reverse of Put: reads little-endian, starting from the last byte so that the first byte ends
// up lowest.
uint64_t Get(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// A final avalanche step, so that a change in any input bit spreads over the whole 64-bit result.
uint64_t Mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// Always 16 lowercase hex digits, zero-padded; SoundFontHash depends on this width when it parses
// "HASH ID" lines at offset 17.
std::string Hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

std::string Reason(int error) {
    return std::strerror(error);
}

} // namespace

// Only absolute paths are taken: a relative XDG_CACHE_HOME falls through to HOME, and with neither
// the empty string turns off the cache folder.
std::string MusicCacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/korvanth/music";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache/korvanth/music";
    return {};
}

uint64_t HashBytes(const uint8_t* data, size_t size, uint64_t seed) {
    // Four independent lanes of 8-byte words keep the processor busy; each is mixed at the end.
    uint64_t lane[4] = {seed ^ 0x9e3779b97f4a7c15ULL, seed + 0x632be59bd9b4e019ULL,
                        seed ^ 0x85ebca77c2b2ae63ULL, seed + 0x27d4eb2f165667c5ULL};
    // For 70 bytes: two 32-byte rounds consume bytes 0..63, the tail loop hashes bytes 64..69 one
    // at a time, and the size is folded in last.
    size_t i = 0;
    for (; i + 32 <= size; i += 32)
        for (int k = 0; k < 4; ++k) {
            uint64_t word;
            std::memcpy(&word, data + i + 8 * k, 8);
            lane[k] = (lane[k] ^ word) * 0x100000001b3ULL;
            lane[k] ^= lane[k] >> 29;
        }
    // Adding different constants before mixing keeps lanes that hold the same value from
    // cancelling each other out in the XOR.
    uint64_t h = Mix(lane[0]) ^ Mix(lane[1] + 1) ^ Mix(lane[2] + 2) ^ Mix(lane[3] + 3);
    for (; i < size; ++i)
        h = (h ^ data[i]) * 0x100000001b3ULL;
    // Folding in the size keeps inputs of different lengths apart, for example a buffer and the
    // same buffer with zero bytes appended.
    return Mix(h ^ size);
}

// A remembered hash is trusted only while size, modification time to the nanosecond, inode and
// path all match what stat reports now, so a replaced or touched file is hashed again.
bool SoundFontHash(const std::string& folder, const std::string& path, uint64_t& hash,
                   std::string& problem, bool mayRead, const std::atomic<bool>* stop) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        problem = path + ": " + Reason(errno);
        return false;
    }
    std::ostringstream id;
    id << info.st_size << ' ' << info.st_mtim.tv_sec << '.' << info.st_mtim.tv_nsec << ' '
       << info.st_ino << ' ' << path;
    // With no cache folder nothing is remembered and every call with mayRead reads the whole file.
    const std::string remembered = folder.empty() ? "" : folder + "/" + kFontHashes;
    std::vector<std::string> lines;
    if (!remembered.empty()) {
        std::ifstream in(remembered);
        for (std::string line; std::getline(in, line);) {
            // "HASH ID"
            if (line.size() > 17 && line.substr(17) == id.str()) {
                hash = std::strtoull(line.substr(0, 16).c_str(), nullptr, 16);
                return true;
            }
            // Lines for other soundfonts are kept for the rewrite; older lines for this path are
            // dropped, so each path keeps only its newest hash.
            if (line.size() > 17 && line.find(path) == std::string::npos) lines.push_back(line);
        }
    }
    // The file is not opened without mayRead, so a caller that may not spend the time on a large
    // read gets only a cached answer.
    if (!mayRead) {
        problem = path + ": its hash is not known yet";
        return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = path + ": " + Reason(errno);
        return false;
    }
    // Read through a small buffer and let the pages go: the hash must not leave 100 MB and
    // more of the soundfont in the page cache on the game's account.
    std::vector<uint8_t> buffer(1 << 20);
    uint64_t h = 0;
    off_t done = 0;
    for (;;) {
        // The stop flag is checked once per 1 MiB read, so a stop takes effect within one buffer's
        // read and hash.
        if (stop && *stop) {
            problem = "stopped";
            close(fd);
            return false;
        }
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        // A read interrupted by a signal is simply retried, not treated as an error.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            problem = path + ": " + Reason(errno);
            close(fd);
            return false;
        }
        if (got == 0) break;
        // Each chunk's hash seeds the next one, so the result depends on every chunk in file
        // order.
        h = HashBytes(buffer.data(), static_cast<size_t>(got), h);
        // Drops the just-read range from the page cache, by its offset `done` and length `got`.
        posix_fadvise(fd, done, got, POSIX_FADV_DONTNEED);
        done += got;
    }
    close(fd);
    hash = h;
    if (!remembered.empty()) {
        lines.push_back(Hex(h) + " " + id.str());
        std::ostringstream all;
        for (const std::string& line : lines)
            all << line << '\n';
        const std::string text = all.str();
        std::string ignored;
        // The whole list is rewritten through WriteEntryFile, so a reader never sees a
        // half-written list; a failure to save is ignored because the hash is already known.
        WriteEntryFile(folder, kFontHashes, {text.begin(), text.end()}, ignored);
    }
    return true;
}

// For example "<16 hex>-<16 hex>-48000-v1.kvm": any change of piece, soundfont, rate or format
// version gives a different file name.
std::string MusicCacheName(uint64_t pieceHash, uint64_t fontHash, int rate) {
    return Hex(pieceHash) + "-" + Hex(fontHash) + "-" + std::to_string(rate) + "-v" +
           std::to_string(kMusicCacheVersion) + kSuffix;
}

namespace {

// An Ogg page is its header bytes followed by its body bytes, appended to the output in that
// order.
void AddPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Encodes stereo frames into Ogg Vorbis as they come, so that a piece is never held whole.
class VorbisWriter {
  public:
    // Fills out_ with the three Vorbis header packets, flushed so they end their own pages and the
    // audio starts on a fresh page. If the encoder set-up fails, ok_ stays false and nothing else
    // is set up.
    explicit VorbisWriter(int rate) {
        vorbis_info_init(&info_);
        vorbis_comment_init(&comment_);
        ok_ = vorbis_encode_init_vbr(&info_, 2, rate, kMusicCacheQuality) == 0;
        if (!ok_) return;
        vorbis_analysis_init(&dsp_, &info_);
        vorbis_block_init(&dsp_, &block_);
        ogg_stream_init(&stream_, 1);
        ogg_packet header, comments, books;
        vorbis_analysis_headerout(&dsp_, &comment_, &header, &comments, &books);
        ogg_stream_packetin(&stream_, &header);
        ogg_stream_packetin(&stream_, &comments);
        ogg_stream_packetin(&stream_, &books);
        ogg_page page;
        while (ogg_stream_flush(&stream_, &page) != 0)
            AddPage(out_, page);
    }
    // Only what was initialised is cleared: after a failed set-up, dsp_, block_ and stream_ were
    // never started.
    ~VorbisWriter() {
        if (ok_) {
            ogg_stream_clear(&stream_);
            vorbis_block_clear(&block_);
            vorbis_dsp_clear(&dsp_);
        }
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }
    VorbisWriter(const VorbisWriter&) = delete;
    VorbisWriter& operator=(const VorbisWriter&) = delete;

    bool Ok() const { return ok_; }
    int64_t Frames() const { return frames_; }

    // Splits interleaved left/right frames into the encoder's two channel buffers, then drains
    // whatever packets are ready, so out_ grows as the frames arrive.
    void Add(const float* interleaved, int frames) {
        if (!ok_ || frames <= 0) return;
        float** buffer = vorbis_analysis_buffer(&dsp_, frames);
        for (int i = 0; i < frames; ++i) {
            buffer[0][i] = interleaved[2 * i];
            buffer[1][i] = interleaved[2 * i + 1];
        }
        vorbis_analysis_wrote(&dsp_, frames);
        frames_ += frames;
        Drain();
    }

    // Signals end of stream by writing zero frames, drains the last blocks, and flushes the
    // partial final page. It hands out_ over by move, so it is meant to be called once.
    std::vector<uint8_t> Finish() {
        if (!ok_) return {};
        vorbis_analysis_wrote(&dsp_, 0);
        Drain();
        ogg_page page;
        while (ogg_stream_flush(&stream_, &page) != 0)
            AddPage(out_, page);
        return std::move(out_);
    }

  private:
    // The usual libvorbis loop: each finished block is analysed, passed to the bitrate manager,
    // and its packets are added to the stream, taking every full page that is ready.
    void Drain() {
        ogg_packet packet;
        ogg_page page;
        while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
            vorbis_analysis(&block_, nullptr);
            vorbis_bitrate_addblock(&block_);
            while (vorbis_bitrate_flushpacket(&dsp_, &packet) == 1) {
                ogg_stream_packetin(&stream_, &packet);
                while (ogg_stream_pageout(&stream_, &page) != 0)
                    AddPage(out_, page);
            }
        }
    }

    bool ok_ = false;
    vorbis_info info_{};
    vorbis_comment comment_{};
    vorbis_dsp_state dsp_{};
    vorbis_block block_{};
    ogg_stream_state stream_{};
    std::vector<uint8_t> out_;
    int64_t frames_ = 0;
};

} // namespace

namespace {

// A synthesizer as the game's, fresh (its clock at zero, its reverb empty), with the soundfont.
struct FreshSynth {
    fluid_synth_t* synth = nullptr;
    // Loads the soundfont into a new synthesizer; if the load fails the synthesizer is deleted and
    // `synth` stays null, which callers test.
    FreshSynth(fluid_settings_t* settings, const std::string& soundFont) {
        synth = new_fluid_synth(settings);
        if (synth && fluid_synth_sfload(synth, soundFont.c_str(), 1) < 0) {
            delete_fluid_synth(synth);
            synth = nullptr;
        }
    }
    ~FreshSynth() {
        if (synth) delete_fluid_synth(synth);
    }
    FreshSynth(const FreshSynth&) = delete;
    FreshSynth& operator=(const FreshSynth&) = delete;
};

} // namespace

bool RenderPiece(fluid_settings_t* settings, const std::string& soundFont, int rate,
                 const std::vector<uint8_t>& midi, const MidiLength& measured, RenderedPiece& out,
                 std::string& problem, const std::atomic<bool>* stop) {
    // Sets `problem` as a side effect so that each early return reports the stop.
    const auto stopped = [&] {
        if (stop && *stop) problem = "stopped";
        return stop && *stop;
    };
    out = RenderedPiece{};
    // The frames up to the last event: for example 90,000 ms at 48000 Hz gives 4,320,000 frames.
    out.length = static_cast<int64_t>(measured.milliseconds) * rate / 1000;
    if (out.length <= 0) {
        problem = "the piece is empty";
        return false;
    }
    VorbisWriter writer(rate);
    if (!writer.Ok()) {
        problem = "the piece cannot be compressed";
        return false;
    }
    std::vector<float> block(2 * kBlock);
    // Looping, in the synthesizer's own blocks, so that a pass starts on the block its player
    // went round in.
    {
        // Each rendering gets its own synthesizer, destroyed at the end of its scope, so the
        // played-once rendering does not start with the looping one's clock or reverb.
        FreshSynth fresh(settings, soundFont);
        if (!fresh.synth) {
            problem = soundFont + ": the soundfont cannot be read";
            return false;
        }
        PiecePlayer looping(fresh.synth, rate);
        if (!looping.Start(midi, measured.presets, measured.milliseconds, true)) {
            problem = "the synthesizer cannot play the piece";
            return false;
        }
        // The bound is twice the length plus ten seconds of frames: two whole passes must appear
        // within it or the piece is rejected.
        const int64_t most = 2 * out.length + 10LL * rate;
        int passes = 0;
        for (int64_t at = 0; at < most; at += kBlock) {
            // 0x1fff masks 8191, so the stop flag is checked every 8192 frames, once per 128
            // blocks.
            if ((at & 0x1fff) == 0 && stopped()) return false;
            const int restarts = looping.Render(block.data(), kBlock);
            // The first restart marks where the second pass begins and the second restart where
            // the third begins. Both are multiples of kBlock, because a restart is seen on the
            // block boundary where Render reports it.
            if (restarts > 0 && ++passes == 1) out.loopStart = at;
            if (restarts > 0 && passes == 2) out.loopEnd = at;
            writer.Add(block.data(), kBlock);
            // Stops after the block that ends at loopEnd + kLoopOverlap; both are multiples of 64,
            // so exactly loopEnd + kLoopOverlap frames are written, as EncodeEntry requires.
            if (passes == 2 && at + kBlock >= out.loopEnd + kLoopOverlap) break;
        }
        if (passes < 2) {
            problem = "the piece does not go round";
            return false;
        }
    }
    // Played once: the same up to its last event, then the fade that ends it.
    const int64_t fade = std::max<int64_t>(1, static_cast<int64_t>(kMusicEndFadeMs) * rate / 1000);
    {
        FreshSynth fresh(settings, soundFont);
        PiecePlayer once(fresh.synth, rate);
        if (!fresh.synth || !once.Start(midi, measured.presets, measured.milliseconds, false)) {
            problem = "the synthesizer cannot play the piece";
            return false;
        }
        std::vector<float> skip(2 * 4096);
        // Renders the piece up to its last event into a scratch buffer that is never encoded,
        // because those frames are already in the stream; only the fade after them is kept.
        for (int64_t at = 0; at < out.length;) {
            if (stopped()) return false;
            const int n = static_cast<int>(std::min<int64_t>(4096, out.length - at));
            once.Render(skip.data(), n);
            at += n;
        }
        std::vector<float> ending(2 * static_cast<size_t>(fade));
        // Only these fade frames are appended after the looping passes, so the stream holds
        // loopEnd + kLoopOverlap + fade frames in all.
        once.Render(ending.data(), static_cast<int>(fade));
        writer.Add(ending.data(), static_cast<int>(fade));
        out.ending = fade;
    }
    out.frames = writer.Frames();
    out.vorbis = writer.Finish();
    return true;
}

bool EncodeEntry(const RenderedPiece& piece, const EntryKey& key, std::vector<uint8_t>& file,
                 std::string& problem) {
    // Rejects a piece unless the frame count adds up exactly and the loop points are ordered: 0 <
    // length <= loopStart < loopEnd, with compressed data present.
    if (piece.frames != piece.loopEnd + kLoopOverlap + piece.ending || piece.loopStart <= 0 ||
        piece.loopStart < piece.length || piece.loopEnd <= piece.loopStart ||
        piece.vorbis.empty()) {
        problem = "the rendered piece is not whole";
        return false;
    }
    const std::vector<uint8_t>& vorbis = piece.vorbis;
    file.clear();
    file.reserve(kHeaderBytes + vorbis.size());
    for (char c : kMagic)
        file.push_back(static_cast<uint8_t>(c));
    Put(file, kMusicCacheVersion, 4);
    Put(file, static_cast<uint32_t>(key.rate), 4);
    Put(file, key.pieceHash, 8);
    Put(file, key.fontHash, 8);
    Put(file, static_cast<uint64_t>(piece.length), 8);
    Put(file, static_cast<uint64_t>(piece.loopStart), 8);
    Put(file, static_cast<uint64_t>(piece.loopEnd), 8);
    Put(file, static_cast<uint64_t>(piece.ending), 8);
    Put(file, vorbis.size(), 8);
    // The checksum covers the header before it too.
    Put(file, HashBytes(vorbis.data(), vorbis.size(), HashBytes(file.data(), file.size())), 8);
    file.insert(file.end(), vorbis.begin(), vorbis.end());
    return true;
}

std::shared_ptr<const CacheEntry> CacheEntry::Open(const std::string& path, const EntryKey& key,
                                                   std::string& problem) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = Reason(errno);
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<size_t>(info.st_size) < kHeaderBytes) {
        close(fd);
        problem = "damaged: too short";
        return nullptr;
    }
    const auto size = static_cast<size_t>(info.st_size);
    // Mapped, not read: the pages are the file's, which the system can drop and read again,
    // not memory of the program's own.
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    // The mapping stays valid after the descriptor is closed, so nothing has to keep the file
    // open.
    close(fd);
    if (map == MAP_FAILED) {
        problem = Reason(errno);
        return nullptr;
    }
    // The entry owns the mapping from here on, so every rejection below unmaps it when the shared
    // pointer is dropped.
    std::shared_ptr<CacheEntry> entry(new CacheEntry);
    entry->map_ = map;
    entry->mapSize_ = size;
    const auto* p = static_cast<const uint8_t*>(map);
    // Reads the k-th 8-byte header field: 0 piece hash, 1 font hash, 2 length, 3 loopStart, 4
    // loopEnd, 5 ending, 6 payload size, 7 checksum.
    const auto field = [&](int k) { return static_cast<int64_t>(Get(p + 16 + 8 * k, 8)); };
    entry->length = field(2);
    entry->loopStart = field(3);
    entry->loopEnd = field(4);
    entry->ending = field(5);
    const auto payload = static_cast<uint64_t>(field(6));
    if (std::memcmp(p, kMagic, 8) != 0 || Get(p + 8, 4) != kMusicCacheVersion ||
        Get(p + 12, 4) != static_cast<uint32_t>(key.rate) ||
        static_cast<uint64_t>(field(0)) != key.pieceHash ||
        static_cast<uint64_t>(field(1)) != key.fontHash) {
        problem = "made for another piece, soundfont or version";
        return nullptr;
    }
    // The payload size must equal the bytes after the header, so data and dataSize never reach
    // past the mapping.
    if (entry->length <= 0 || entry->loopStart < entry->length ||
        entry->loopEnd <= entry->loopStart || entry->ending <= 0 ||
        payload != size - kHeaderBytes) {
        problem = "damaged: its header does not hold together";
        return nullptr;
    }
    entry->data = p + kHeaderBytes;
    entry->dataSize = static_cast<size_t>(payload);
    // Seeding with the hash of the first 72 header bytes makes the checksum cover them as well as
    // every payload byte.
    if (HashBytes(entry->data, entry->dataSize, HashBytes(p, kHeaderBytes - 8)) !=
        static_cast<uint64_t>(field(7))) {
        problem = "damaged: its contents do not match their checksum";
        return nullptr;
    }
    return entry;
}

CacheEntry::~CacheEntry() {
    if (map_) munmap(map_, mapSize_);
}

bool WriteEntryFile(const std::string& folder, const std::string& name,
                    const std::vector<uint8_t>& file, std::string& problem) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        problem = folder + ": " + ec.message();
        return false;
    }
    const std::string final = folder + "/" + name;
    // The process id keeps two programs writing the same entry from sharing one temporary file;
    // rename then replaces `final` in one step.
    const std::string temporary = final + ".part" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        problem = folder + ": " + Reason(errno);
        return false;
    }
    size_t done = 0;
    int error = 0;
    while (done < file.size()) {
        const ssize_t wrote = write(fd, file.data() + done, file.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            // A write that makes no progress is reported as a full disk rather than retried
            // forever.
            error = wrote < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    // Errors from close count too, but only when no earlier error was recorded, so the first cause
    // is the one reported.
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), final.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        problem = folder + ": " + Reason(error);
        return false;
    }
    return true;
}

int ClearMusicCache(std::string& problem) {
    const std::string folder = MusicCacheFolder();
    std::error_code ec;
    // A missing or unknown cache folder is not an error: nothing is removed and 0 is returned.
    if (folder.empty() || !fs::exists(folder, ec)) return 0;
    int removed = 0;
    for (const fs::directory_entry& item : fs::directory_iterator(folder, ec)) {
        const std::string name = item.path().filename().string();
        // Only the hash list and names containing ".kvm" are removed; any other file in the folder
        // stays.
        const bool ours = name == kFontHashes || name.find(kSuffix) != std::string::npos;
        if (!ours || !item.is_regular_file(ec)) continue;
        if (fs::remove(item.path(), ec))
            ++removed;
        else {
            problem = item.path().string() + ": " + ec.message();
            return -1;
        }
    }
    // An error from the directory iteration itself is reported after the loop, which stops on it.
    if (ec) {
        problem = folder + ": " + ec.message();
        return -1;
    }
    return removed;
}

// --- playing from the cache ----------------------------------------------------------------

struct CachedPiecePlayer::Decoder {
    // libvorbisfile reading from the mapped payload through the callbacks below; `at` is the byte
    // position in it.
    OggVorbis_File file{};
    bool open = false;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    int64_t next = -1; // the stream frame the next read gives
    bool failed = false;

    ~Decoder() {
        if (open) ov_clear(&file);
    }

    // A read is clipped to the bytes left and returns whole items: size 1 and count 4096 with 100
    // bytes left copies 100 and returns 100, and 0 means end of data.
    static size_t ReadBytes(void* out, size_t size, size_t count, void* self) {
        auto* d = static_cast<Decoder*>(self);
        const size_t n = std::min(size * count, d->size - d->at);
        std::memcpy(out, d->data + d->at, n);
        d->at += n;
        return size == 0 ? 0 : n / size;
    }
    // Out-of-range targets are refused with -1 and the position is left unchanged.
    static int SeekBytes(void* self, ogg_int64_t offset, int whence) {
        auto* d = static_cast<Decoder*>(self);
        const auto base = static_cast<ogg_int64_t>(whence == SEEK_SET   ? 0
                                                   : whence == SEEK_CUR ? d->at
                                                                        : d->size);
        const ogg_int64_t to = base + offset;
        if (to < 0 || to > static_cast<ogg_int64_t>(d->size)) return -1;
        d->at = static_cast<size_t>(to);
        return 0;
    }
    static long Tell(void* self) { return static_cast<long>(static_cast<Decoder*>(self)->at); }

    bool Open(const CacheEntry& entry) {
        data = entry.data;
        size = entry.dataSize;
        at = 0;
        // No close callback, because the bytes belong to the CacheEntry and not to the decoder.
        const ov_callbacks callbacks{ReadBytes, SeekBytes, nullptr, Tell};
        if (ov_open_callbacks(this, &file, nullptr, 0, callbacks) != 0) return false;
        // Set before the checks below, so the destructor clears the file even when Open then
        // returns false.
        open = true;
        const vorbis_info* info = ov_info(&file, -1);
        // The decoded length must be the same frame total that EncodeEntry required when the entry
        // was written.
        if (!info || info->channels != 2 ||
            ov_pcm_total(&file, -1) != entry.loopEnd + kLoopOverlap + entry.ending)
            return false;
        next = 0;
        return true;
    }

    // Writes `frames` stereo frames from stream frame `from` on at `out`, times `gain`; false
    // (and silence) if they cannot be decoded.
    bool Read(float* out, int64_t from, int frames, float gain) {
        int done = 0;
        // Once a decode has failed the decoder stays failed, and every later call returns false
        // with silence.
        while (!failed && done < frames) {
            const int64_t at = from + done;
            // Refills the window only when the frame wanted lies outside it. For example, with a
            // window from 8192 of 8192 frames, a read at 10000 starts at offset 1808 and takes up
            // to 6384 frames.
            if ((at < aheadFrom || at >= aheadFrom + aheadFrames) && !DecodeAhead(at)) {
                failed = true;
                break;
            }
            const auto offset = static_cast<size_t>(at - aheadFrom);
            const int n = std::min(frames - done, aheadFrames - static_cast<int>(offset));
            const float* in = ahead.data() + 2 * offset;
            float* o = out + 2 * done;
            for (int i = 0; i < 2 * n; ++i)
                o[i] = in[i] * gain;
            done += n;
        }
        std::fill(out + 2 * done, out + 2 * frames, 0.0f);
        return done == frames;
    }

  private:
    // The sound library asks for a few milliseconds at a time; decoding a longer stretch at once
    // finds the decoder's tables still in the processor's caches and costs half as much.
    static constexpr int kAheadFrames = 8192;
    std::vector<float> ahead; // stereo frames from stream frame aheadFrom on
    int64_t aheadFrom = 0;
    int aheadFrames = 0;

    // Seeks only when `from` is not where the stream already stands, so playing straight through
    // never seeks.
    bool DecodeAhead(int64_t from) {
        // The window is emptied first, so a failed seek leaves no stale frames to be served.
        aheadFrames = 0;
        if (from != next) {
            if (ov_pcm_seek(&file, from) != 0) return false;
            next = from;
        }
        aheadFrom = from;
        ahead.resize(2 * kAheadFrames);
        while (aheadFrames < kAheadFrames) {
            float** pcm = nullptr;
            int section = 0;
            const long got = ov_read_float(&file, &pcm, kAheadFrames - aheadFrames, &section);
            // OV_HOLE reports a gap in the data; it is skipped and decoding goes on.
            if (got == OV_HOLE) continue;
            if (got <= 0) break;
            float* o = ahead.data() + 2 * aheadFrames;
            for (long i = 0; i < got; ++i) {
                o[2 * i] = pcm[0][i];
                o[2 * i + 1] = pcm[1][i];
            }
            aheadFrames += static_cast<int>(got);
            next += got;
        }
        // False when nothing was decoded, for example at the end of the stream, which makes Read
        // mark the decoder failed.
        return aheadFrames > 0;
    }
};

CachedPiecePlayer::CachedPiecePlayer() = default;
CachedPiecePlayer::~CachedPiecePlayer() = default;
CachedPiecePlayer::CachedPiecePlayer(CachedPiecePlayer&&) noexcept = default;
CachedPiecePlayer& CachedPiecePlayer::operator=(CachedPiecePlayer&&) noexcept = default;

bool CachedPiecePlayer::Start(std::shared_ptr<const CacheEntry> entry, bool loop) {
    // The old piece is released first, so a failed Start leaves the player stopped.
    Stop();
    if (!entry) return false;
    auto decoder = std::make_unique<Decoder>();
    if (!decoder->Open(*entry)) return false;
    if (loop) {
        // Decodes the third pass's start, stream frames [loopEnd, loopEnd + kLoopOverlap), once at
        // full gain, so going round needs no seek. The first Render then seeks back to frame 0.
        third_.resize(2 * kLoopOverlap);
        if (!decoder->Read(third_.data(), entry->loopEnd, static_cast<int>(kLoopOverlap), 1.0f))
            return false;
    }
    // State is committed only after the decoder and the overlap frames are ready.
    decoder_ = std::move(decoder);
    entry_ = std::move(entry);
    loop_ = loop;
    firstPass_ = true;
    position_ = 0;
    fadeTotal_ = 0;
    // blend_ equal to kLoopOverlap means no crossfade is in progress.
    blend_ = kLoopOverlap;
    return true;
}

void CachedPiecePlayer::Stop() {
    decoder_.reset();
    entry_.reset();
    fadeTotal_ = 0;
}

void CachedPiecePlayer::BeginFade(int milliseconds, int rate) {
    // The first fade requested wins and later calls are ignored; for example 500 ms at 48000 Hz
    // fades over 24,000 frames, and the result is at least 1 frame.
    if (fadeTotal_ > 0 || !entry_) return;
    fadeTotal_ = std::max<int64_t>(1, static_cast<int64_t>(milliseconds) * rate / 1000);
    fadeLeft_ = fadeTotal_;
}

void CachedPiecePlayer::Seek(int64_t frame) {
    if (!entry_) return;
    // Clamped to [0, length] and treated as the first pass; any crossfade in progress is dropped.
    position_ = std::clamp<int64_t>(frame, 0, entry_->length);
    firstPass_ = true;
    blend_ = kLoopOverlap;
    if (!loop_ && position_ >= entry_->length) Stop();
}

int64_t CachedPiecePlayer::PassPosition() const {
    if (!entry_) return 0;
    // Counts from loopStart once the piece has gone round: with loopStart 4,400,000 and position
    // 4,500,000 on a later pass this gives 100,000.
    return firstPass_ || position_ < entry_->loopStart ? position_ : position_ - entry_->loopStart;
}

bool CachedPiecePlayer::Read(float* out, int64_t at, int frames, float gain) {
    // Played once, the piece's ending follows its last event; it lies after the two passes.
    const int64_t stream =
        !loop_ && at >= entry_->length ? entry_->loopEnd + kLoopOverlap + at - entry_->length : at;
    return decoder_->Read(out, stream, frames, gain);
}

int CachedPiecePlayer::Render(float* out, int frames, float gain) {
    int done = 0, restarts = 0;
    while (done < frames && entry_) {
        // The part up to the next place something changes: a pass's start, the end, the fade's.
        int64_t part = frames - done;
        // Looping, the time line ends at loopEnd, where it wraps; played once, it ends after the
        // ending frames that follow the length.
        const int64_t end = loop_ ? entry_->loopEnd : entry_->length + entry_->ending;
        part = std::min(part, end - position_);
        // On the first pass a part also stops at loopStart, so the restart there is counted
        // exactly when it is crossed.
        if (firstPass_ && position_ < entry_->loopStart)
            part = std::min(part, entry_->loopStart - position_);
        if (fadeTotal_ > 0) part = std::min(part, fadeLeft_);
        if (blend_ < kLoopOverlap) part = std::min(part, kLoopOverlap - blend_);
        // A part of zero or fewer frames means the end was reached: played once the piece stops,
        // and looping it wraps to loopStart and starts the crossfade.
        if (part <= 0) {
            if (!loop_) {
                Stop();
                break;
            }
            position_ = entry_->loopStart;
            blend_ = 0;
            ++restarts;
            continue;
        }
        const int n = static_cast<int>(part);
        float* o = out + 2 * done;
        Read(o, position_, n, gain);
        if (blend_ < kLoopOverlap) {
            // Going round: from the third pass's start into the second's.
            const float* third = third_.data() + 2 * blend_;
            for (int i = 0; i < n; ++i) {
                // The weight rises from about 0.0005 on the first frame to about 0.9995 on frame
                // 1023, so the third pass's start hands over smoothly to the second. third_ was
                // stored at gain 1, so the gain is applied here.
                const float w = (static_cast<float>(blend_ + i) + 0.5f) / kLoopOverlap;
                o[2 * i] = o[2 * i] * w + third[2 * i] * gain * (1 - w);
                o[2 * i + 1] = o[2 * i + 1] * w + third[2 * i + 1] * gain * (1 - w);
            }
            blend_ += n;
        }
        if (fadeTotal_ > 0) {
            // The fade is applied after the crossfade, so it scales the blended sound.
            ApplyFade(o, n, fadeLeft_, fadeTotal_);
            fadeLeft_ -= n;
        }
        done += n;
        position_ += n;
        if (firstPass_ && position_ == entry_->loopStart && loop_) {
            firstPass_ = false;
            ++restarts;
        }
        // When the fade runs out the piece stops, and the frames left are filled with silence
        // below.
        if (fadeTotal_ > 0 && fadeLeft_ <= 0) Stop();
    }
    std::fill(out + 2 * done, out + 2 * frames, 0.0f);
    return restarts;
}

} // namespace kvsdl
