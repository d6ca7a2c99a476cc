/*
 * Reads a live flight's stream three ways, all through one walker, Walk, which stops at the first
 * byte or mark it cannot take. ReadChunk totals a single post. ReplayOf rebuilds the game's replay
 * file from the whole stream: it puts each stage's frame controls in that stage's block and writes
 * the stage's seed. Judge reads the posts in order and checks that none came too early for the
 * pace, that the whole flight arrived in time and that no flag was raised, and from that decides
 * whether the flight was flown live.
 */
#include "kv_board/live_flight.h"

#include "records/replay.h"

#include <cmath>

namespace board::live {

namespace {

// Reads four bytes at `at` as little-endian and does no bounds check, so callers must first make
// sure four bytes remain, as Walk's mark lengths do.
uint32_t Le32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

// Writes into bytes that already exist, so the buffer is sized before any Put is called.
void Put16(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xff);
    s[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Walks the stream: `frame(byte)` for each frame, `mark(letter, at)` for each mark. The error,
// else "".
template <class Frame, class Mark>
std::string Walk(const std::string& bytes, Frame&& frame, Mark&& mark) {
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // A byte below 0x40 holds a frame's controls in bits 0 to 5, and each one counts as one
        // frame.
        if (c < 0x40) {
            frame(c);
            ++i;
            continue;
        }
        // The length includes the letter: a stage mark is 1+1+4 bytes, a pause 1+4, a tool mark 1.
        // Any other byte at 0x40 or above gets 0 and is refused.
        const size_t length = c == kStageMark ? 6 : c == kPauseMark ? 5 : c == kToolMark ? 1 : 0;
        if (length == 0) return "a byte that is neither a frame nor a mark at " + std::to_string(i);
        // A post cannot split a mark. Because the whole mark is known to be present here, the mark
        // callbacks read its fields without checking.
        if (i + length > bytes.size()) return "a mark cut short at " + std::to_string(i);
        // An error from the callback ends the walk at once, and that text becomes the result.
        if (std::string why = mark(static_cast<char>(c), i); !why.empty()) return why;
        i += length;
    }
    return "";
}

} // namespace

ChunkSummary ReadChunk(const std::string& bytes) {
    ChunkSummary s;
    s.error = Walk(
        bytes, [&](unsigned char) { ++s.frames; },
        [&](char mark, size_t at) -> std::string {
            if (mark == kStageMark) {
                // Only the range of the stage is checked here. The order of stages can only be
                // checked across the whole stream, which ReplayOf does.
                const int stage = static_cast<unsigned char>(bytes[at + 1]);
                if (stage < 1 || stage > 4)
                    return "a stage mark names stage " + std::to_string(stage);
            } else if (mark == kPauseMark) {
                ++s.pauses;
                // Pause lengths add up in 64 bits, so many 4-byte pauses cannot overflow the
                // total.
                s.pauseMs += Le32(bytes, at + 1);
            } else {
                s.tool = true;
            }
            return "";
        });
    return s;
}

std::optional<std::string> ReplayOf(const Header& h, const std::string& stream,
                                    std::string& error) {
    // The file has an 18-byte head, then one block of kReplayFrames input bytes for each slot,
    // then 4 seed bytes for each slot, then the difficulty.
    constexpr size_t kInputsAt = 18, kSeedsAt = kInputsAt + size_t{kReplayFrames} * kReplaySlots,
                     kLevelAt = kSeedsAt + 4 * kReplaySlots;
    std::string file(kReplayFileSize, '\0');
    // The head fields are written at fixed offsets. Every byte the stream does not fill stays
    // zero.
    Put16(file, 0, 2);
    Put32(file, 2, kReplayFrames);
    Put32(file, 10, kReplaySlots);
    Put32(file, kLevelAt, static_cast<uint32_t>(h.difficulty));
    int stage = 0;
    int64_t frame = 0;
    bool stray = false;
    error = Walk(
        stream,
        [&](unsigned char c) {
            if (stage == 0) {
                stray = true;
                return;
            }
            // Frames past kReplayFrames in one stage are still counted, but they are not written
            // to the file.
            if (frame < kReplayFrames)
                file[kInputsAt + static_cast<size_t>(stage - 1) * kReplayFrames +
                     static_cast<size_t>(frame)] = static_cast<char>(c);
            ++frame;
        },
        [&](char mark, size_t at) -> std::string {
            if (mark != kStageMark) return "";
            const int next = static_cast<unsigned char>(stream[at + 1]);
            const int first = h.practiceStage > 0 ? h.practiceStage : 1;
            // A whole run must start at stage 1 and go up by one each time. A practice flight must
            // start at its own stage and may have no second stage mark. For example, with
            // practiceStage 3 a first mark of 3 passes and any later mark fails.
            if (stage == 0 ? next != first : (h.practiceStage > 0 || next != stage + 1))
                return "stage " + std::to_string(next) + " does not follow stage " +
                       std::to_string(stage) + " in this flight";
            stage = next;
            // The frame count restarts so that each stage's inputs begin at the first byte of its
            // block.
            frame = 0;
            Put32(file, kSeedsAt + 4 * static_cast<size_t>(stage), Le32(stream, at + 2));
            return "";
        });
    // A frame before the first stage mark is reported only when the walk found no other error, so
    // the earliest error found is the one kept.
    if (stray && error.empty()) error = "a frame before the first stage's mark";
    if (!error.empty()) return std::nullopt;
    return file;
}

Judgement Judge(const std::vector<Chunk>& chunks, int64_t startMs, int32_t flags,
                const Pace& pace) {
    Judgement j;
    // At 40 frames a second this is 25 ms a frame.
    const double msPerFrame = 1000.0 / pace.framesPerSecond;
    int64_t lastArrival = startMs;
    for (const Chunk& c : chunks) {
        const ChunkSummary s = ReadChunk(c.bytes);
        // The pauses a post names come before its frames.
        j.pauses += s.pauses;
        j.pauseMs += s.pauseMs;
        j.frames += s.frames;
        // Its last frame was flown at the earliest this long after the start.
        const int64_t due =
            startMs +
            static_cast<int64_t>(std::floor(static_cast<double>(j.frames - 1) * msPerFrame)) +
            j.pauseMs;
        // Worked case at 40 fps with no pauses: after 400 frames, frame 399 is due at start + 9975
        // ms. With earlyMs at 1000, a post that arrived before start + 8975 ms sets the reason.
        // Only the first post that fails is named.
        if (s.frames > 0 && c.arrivedMs + pace.earlyMs < due && j.reason.empty())
            j.reason = "frame " + std::to_string(j.frames - 1) + " came " +
                       std::to_string(due - c.arrivedMs) + " ms before the pace allows";
        // The flight's time runs to the latest arrival of any post, not to the arrival of the last
        // post.
        lastArrival = std::max(lastArrival, c.arrivedMs);
    }
    j.flownMs = lastArrival - startMs;
    const double playMs = static_cast<double>(j.frames) * msPerFrame;
    // Worked case: 4000 frames at 40 fps is 100000 ms of play. With 2% slack, no pauses and a 5000
    // ms allowance, the latest allowed is 107000 ms.
    const int64_t latest =
        std::llround(playMs * (1 + pace.slackPercent / 100)) + j.pauseMs + pace.allowanceMs;
    // A tool, a frame sent twice or a frame out of order replaces any reason found earlier. The
    // early flag and the total-time check only fill a reason that is still empty.
    if (flags & kTool)
        j.reason = "a practice tool was used";
    else if (flags & kTwice)
        j.reason = "a frame was sent twice";
    else if (flags & kOutOfOrder)
        j.reason = "a frame came out of order";
    else if ((flags & kEarly) && j.reason.empty())
        j.reason = "frames were sent ahead of the pace";
    else if (j.reason.empty() && j.flownMs > latest)
        j.reason = "the flight took " + std::to_string(j.flownMs) + " ms to arrive, more than " +
                   std::to_string(latest) + " ms (its play, pauses and the allowance)";
    // A flight that sent no frames is never live, even when nothing else is wrong with it.
    j.live = j.reason.empty() && j.frames > 0;
    if (j.frames == 0 && j.reason.empty()) j.reason = "no frame came";
    return j;
}

} // namespace board::live
