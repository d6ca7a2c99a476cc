/*
 * Sends the play of a replay file to a score board as a live flight. When built without
 * KV_REPLAY_SUBMIT, FlyLive only reports that it is missing and returns the usage status.
 * Otherwise it first plays the file with PlayReplayFile to learn which stages ran and for how many
 * frames each. It then builds a Flight, a byte stream of per-stage marks and per-frame control
 * bytes taken from the raw file. Next it opens the flight with POST /api/live and, every quarter
 * second, posts the frames due by the elapsed time from the last frame the board acknowledged.
 * Last, it posts /end until the board ranks the flight; Say prints every outcome and returns its
 * status.
 */
#include "kv_replay/fly_live.h"

#include "kv_replay/replay_run.h"
#include "records/replay.h"

#include <cstdio>

#ifndef KV_REPLAY_SUBMIT

// The file is not read here; only the missing feature is reported.
int FlyLive(const FlyLiveOptions& o, const std::string&) {
    const char* why = "this kv_replay was built without --fly-live (it needs cpp-httplib)";
    if (o.json)
        std::fputs(JsonErrorLine("", kReplayUsage, why).c_str(), stdout);
    else
        std::fprintf(stderr, "kv_replay: %s\n", why);
    return kReplayUsage;
}

#else

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// The board's names of the difficulties, indexed by played.difficulty.
const char* const kLevelNames[] = {"EASY", "NORMAL", "HARD"};

// The stream of the play: per stage its mark ('S', the stage, its seed) and the controls of each
// frame it ran; `at[k]` is where frame k's byte (with any mark before it) starts.
struct Flight {
    std::string bytes;
    std::vector<size_t> at;
};

// Appends v as four bytes, lowest first: 0x01020304 appends 04 03 02 01.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// The inverse of Put32: the byte at at+3 is shifted in first, so it ends up as the highest byte.
uint32_t Get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

// With --json, the board's answer (when it is an object) is reused and gets file and exit_status
// added; "error" is set only on failure and only if the answer has none. The replace handler keeps
// invalid UTF-8 from the board from throwing in dump, and the flush sends each line out at once.
int Say(const FlyLiveOptions& o, const std::string& file, int status, const std::string& line,
        const nlohmann::json* answer) {
    if (o.json) {
        nlohmann::json j = answer && answer->is_object() ? *answer : nlohmann::json::object();
        j["file"] = file;
        j["exit_status"] = status;
        if (status != kReplayOk && !j.contains("error")) j["error"] = line;
        std::printf("%s\n",
                    j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    } else {
        std::printf("%s: %s\n", file.c_str(), line.c_str());
    }
    std::fflush(stdout);
    return status;
}

} // namespace

int FlyLive(const FlyLiveOptions& o, const std::string& file) {
    const size_t slash =
        o.url.find('/', o.url.find("://") == std::string::npos ? 0 : o.url.find("://") + 3);
    const std::string origin = o.url.substr(0, slash);
    if (origin.rfind("http://", 0) != 0 && origin.rfind("https://", 0) != 0)
        return Say(o, file, kReplayUsage, "error: --fly-live needs the board's address", nullptr);
    // The play as the game ran it: which stages, how many frames each.
    const ReplayOutcome played = PlayReplayFile(file);
    // A play that produced no status is reported as a damaged file.
    if (!played.played || played.stages.empty())
        return Say(o, file, played.status ? played.status : kReplayDamaged,
                   "error: " + (played.message.empty() ? "nothing to fly" : played.message),
                   nullptr);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string bytes = read.str();
    // The offsets below are fixed positions, so only a file of exactly the replay's size is used.
    if (bytes.size() != kReplayFileSize)
        return Say(o, file, kReplayDamaged, "error: not a whole replay", nullptr);
    // The controls start at kInputsAt, one block of kReplayFrames bytes per stage; the seeds
    // follow all kReplaySlots blocks, four bytes each, at kSeedsAt + 4 × stage.
    constexpr size_t kInputsAt = 18, kSeedsAt = kInputsAt + size_t{kReplayFrames} * kReplaySlots;
    Flight f;
    for (const StageOutcome& s : played.stages) {
        // A stage's mark takes six bytes: 'S', the stage and its seed. Frame 0 of the stage is
        // given the mark's offset, so any slice that starts at the stage's first frame carries its
        // mark. For the first stage, at[0] is 0 and at[1] is 7.
        const size_t markAt = f.bytes.size();
        f.bytes += 'S';
        f.bytes += static_cast<char>(s.stage);
        Put32(f.bytes, Get32(bytes, kSeedsAt + 4 * static_cast<size_t>(s.stage)));
        for (int32_t k = 0; k < s.frames; ++k) {
            f.at.push_back(k == 0 ? markAt : f.bytes.size());
            const size_t i = kInputsAt + static_cast<size_t>(s.stage - 1) * kReplayFrames +
                             static_cast<size_t>(k);
            // Only the low six bits of each control byte are sent; frames beyond the recorded
            // kReplayFrames are sent as 0.
            f.bytes += static_cast<char>(k < kReplayFrames ? bytes[i] & 0x3f : 0);
        }
    }
    const int64_t total = static_cast<int64_t>(f.at.size());
    // slice(from, to) holds frames from to to-1; a `to` at or past the total runs to the end of
    // the stream.
    const auto slice = [&](int64_t from, int64_t to) {
        const size_t end = to >= total ? f.bytes.size() : f.at[static_cast<size_t>(to)];
        return f.bytes.substr(f.at[static_cast<size_t>(from)],
                              end - f.at[static_cast<size_t>(from)]);
    };

    httplib::Client client(origin);
    if (!o.caFile.empty()) client.set_ca_cert_path(o.caFile);
    // Certificates are checked; the connection is kept alive so that the many small posts reuse
    // it.
    client.enable_server_certificate_verification(true);
    client.set_connection_timeout(5);
    client.set_read_timeout(60);
    client.set_keep_alive(true);
    // practice_stage is 0 for a normal run.
    const nlohmann::json header = {{"name", o.name},
                                   {"mode", played.fullScreen ? "full screen" : "window"},
                                   {"difficulty", kLevelNames[played.difficulty]},
                                   {"practice_stage", played.practice ? played.startStage : 0}};
    auto created = client.Post("/api/live", header.dump(), "application/json");
    if (!created)
        return Say(o, file, kSubmitUnreachable,
                   "error: no answer from " + origin + " (" +
                       ConnectionProblem(static_cast<int>(created.error())) + ")",
                   nullptr);
    nlohmann::json answer = nlohmann::json::parse(created->body, nullptr, false);
    // Anything but 201 with a JSON object ends the flight: 5xx means try again later, any other
    // status means refused. The parsed answer is passed on so --json can print it.
    if (created->status != 201 || !answer.is_object())
        return Say(o, file, created->status >= 500 ? kSubmitTryAgain : kSubmitRefused,
                   "refused (HTTP " + std::to_string(created->status) + "): " +
                       (answer.is_object() ? answer.value("error", std::string()) : created->body),
                   answer.is_object() ? &answer : nullptr);
    // The pace is measured from the moment the flight was created.
    const Clock::time_point start = Clock::now();
    const int64_t id = answer["id"].get<int64_t>();
    // The board may cap the frames per post; without that field, 4000 is used.
    const int64_t most = answer.value("most_frames_a_post", 4000);
    const httplib::Headers auth = {
        {"Authorization", "Bearer " + answer["token"].get<std::string>()}};
    const std::string base = "/api/live/" + std::to_string(id);
    std::fprintf(stderr, "kv_replay: flying live: %s/live/%lld\n", origin.c_str(),
                 static_cast<long long>(id));
    // At pace 1 this is 40 frames a second, about 10 frames per tick.
    const double framesPerSecond = 40 * o.pace;
    const auto tick = std::chrono::milliseconds(250);
    int64_t acked = 0;
    bool faultDone = o.fault.empty();
    // A zero time point means no failure is under way.
    Clock::time_point failingSince{};
    bool lost = false; // the last post went unanswered: ask where the board stands first
    for (Clock::time_point next = start; acked < total;) {
        std::this_thread::sleep_until(next);
        next += tick;
        // After an unanswered post, the board's own frame count is fetched so that sending resumes
        // exactly there. Until the board answers, this is retried each tick, and the flight gives
        // up once retrySeconds have passed since the first failure.
        if (lost) {
            auto where = client.Get(base.c_str());
            const nlohmann::json w =
                where ? nlohmann::json::parse(where->body, nullptr, false) : nlohmann::json();
            if (!where || where->status != 200 || !w.is_object()) {
                if (Clock::now() - failingSince > std::chrono::seconds(o.retrySeconds))
                    return Say(o, file, kSubmitUnreachable, "error: the board stopped answering",
                               nullptr);
                continue;
            }
            acked = w.value("frames", acked);
            lost = false;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // The frames due by now: 2.5 s at pace 1 gives floor(2.5 × 40) = 100, capped at the total.
        const int64_t due =
            std::min(total, static_cast<int64_t>(std::floor(elapsed * framesPerSecond)));
        if (due <= acked) continue;
        // A late flight catches up in posts of at most `most` frames.
        const int64_t to = std::min(due, acked + most);
        int64_t from = acked;
        // Once, at the halfway point, an extra post of up to 10 frames is sent whose answer is
        // ignored: with "twice" it starts up to 10 frames before the acknowledged one, and with
        // "order" one frame past it, leaving a gap. The normal post from `acked` follows.
        if (!faultDone && acked >= total / 2) {
            // The rule's tests: a post sent twice, or one sent before the one ahead of it.
            faultDone = true;
            if (o.fault == "twice" && acked > 0) from = std::max<int64_t>(0, acked - 10);
            if (o.fault == "order") from = acked + 1;
            client.Post((base + "/frames?from=" + std::to_string(from)).c_str(), auth,
                        slice(from, std::min(total, from + 10)), "application/octet-stream");
            from = acked;
        }
        auto r = client.Post((base + "/frames?from=" + std::to_string(from)).c_str(), auth,
                             slice(from, to), "application/octet-stream");
        if (!r || r->status >= 500) {
            // failingSince is set only on the first failure of a run, so retrySeconds counts from
            // when the board stopped answering.
            if (!lost && failingSince == Clock::time_point{}) failingSince = Clock::now();
            lost = true;
            continue;
        }
        failingSince = {};
        const nlohmann::json a = nlohmann::json::parse(r->body, nullptr, false);
        // 200, 409 and 429 all report the board's frame count, and acked adopts it, so a
        // duplicate, a gap or a rate limit only resynchronises. Without a count, the same frames
        // are due again on the next tick.
        if (r->status == 200 || r->status == 409 || r->status == 429) {
            if (a.is_object() && a.contains("frames")) acked = a["frames"].get<int64_t>();
            continue;
        }
        // Any other 4xx ends the flight as refused.
        return Say(o, file, kSubmitRefused,
                   "refused (HTTP " + std::to_string(r->status) +
                       "): " + (a.is_object() ? a.value("error", std::string()) : r->body),
                   a.is_object() ? &a : nullptr);
    }
    // The end: ranked at once; a board busy ranking it is asked again.
    const Clock::time_point ending = Clock::now();
    // /end is posted again every 250 ms while the board answers 5xx or not at all. An answer
    // without final_score means the flight was not ranked, and a rank that is missing or "0"
    // prints as "-".
    for (;;) {
        auto r = client.Post((base + "/end").c_str(), auth, "", "application/json");
        const nlohmann::json a =
            r ? nlohmann::json::parse(r->body, nullptr, false) : nlohmann::json();
        if (r && (r->status == 200 || r->status == 201) && a.is_object()) {
            if (!a.contains("final_score"))
                return Say(o, file, kSubmitRefused,
                           "not ranked: " + a.value("error", std::string("no entry")), &a);
            const std::string rank = a.contains("rank") ? a["rank"].dump() : "";
            return Say(o, file, kReplayOk,
                       "rank " + (rank.empty() || rank == "0" ? std::string("-") : rank) + " on " +
                           a.value("category", std::string()) + ", score " +
                           a["final_score"].dump() +
                           (a.value("flown_live", false) ? ", flown live" : ", not flown live") +
                           ", " + origin + a.value("url", std::string()),
                       &a);
        }
        // A 4xx answer to /end is final.
        if (r && r->status < 500)
            return Say(o, file, kSubmitRefused, "refused (HTTP " + std::to_string(r->status) + ")",
                       a.is_object() ? &a : nullptr);
        // After retrySeconds, the status says whether the board answered at all.
        if (Clock::now() - ending > std::chrono::seconds(o.retrySeconds))
            return Say(o, file, r ? kSubmitTryAgain : kSubmitUnreachable,
                       "error: the board did not rank the flight", a.is_object() ? &a : nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

#endif
