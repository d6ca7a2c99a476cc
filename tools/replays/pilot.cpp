// replay_pilot: records the golden replays through the game's own recording, flown headless by a
// scripted pilot. The pilot dodges by looking a few frames ahead at every bullet and enemy; every
// 16 frames it tries a handful of variations of its next moves in forked copies of the game,
// follows each a while further, and keeps the one that loses the fewest shield points. Where a
// scenario asks for it (the end of stage 4 on NORMAL: the mid-boss's beam turrets sweep the lower
// corners, and the final boss), it also tries flying to each of a grid of places and holding
// there, followed much further ahead, and values hits on the big enemies. The game itself is
// untouched: the replay holds only the keys the pilot held.
//
//   replay_pilot OUT_FOLDER [NAME...]     (no NAME: every scenario)
#include "base/shell_flags.h"
#include "enemies/boss_slots_late.h"
#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "kv_replay/replay_run.h"
#include "persist/config.h"
#include "platform/headless/headless.h"
#include "platform/system.h"
#include "player/collisions.h"
#include "player/score.h"
#include "player/ship.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "screens/play_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Scenario {
    const char* name;
    int16_t difficulty;
    int32_t practiceStage; // 0: a normal run
    bool fullScreen;
    int32_t quitStage = 0, quitFrame = 0; // F12 here
    bool spareBoss = false;               // hold fire while a boss is up: it runs out of time
    bool wantHit = false;     // take one hit early: the EASY guard, or HARD's double cost
    bool grazeHungry = false; // graze all it can: the gauge restores a lost shield point
    // From this frame of stage 4 on (the mid-boss's streams and the final boss), the pilot also
    // weighs places to fly to, each followed much further ahead, and values hits on the big
    // enemies; 0: never.
    int32_t planFrom = 0;
};

const Scenario kScenarios[] = {
    {"practice1_easy", 0, 1, false, 0, 0, false, true},
    {"practice2_normal", 1, 2, false},
    {"practice3_hard", 2, 3, false, 0, 0, false, true},
    {"practice4_normal", 1, 4, false},
    {"practice4_easy", 0, 4, false},
    {"normal_run", 1, 0, false, 0, 0, false, false, false, 8000},
    {"normal_run_easy", 0, 0, false},
    {"boss_timeout_stage1_hard", 2, 1, false, 0, 0, true},
    {"f12_in_stage2", 1, 0, true, 2, 1200},
    {"graze_restore_stage2", 1, 2, false, 0, 0, false, true, true},
};

// The pilot's own random numbers: never the game's generator.
struct PilotRandom {
    uint64_t s;
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 11);
    }
};

struct Style {
    int bias = -1;  // a preferred direction 0..8 for the segment, -1 none
    int jitter = 0; // frames in 100 that take a random move
    PilotRandom rng{88172645463325252ull};
    float tx = -1, ty = -1; // a place to fly to, held through the look-ahead; -1: none
};

constexpr int kMoves[9][2] = {{0, 0},   {-1, 0}, {1, 0},  {0, -1}, {0, 1},
                              {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

bool BossUp() {
    return BossTimer.Shown != 0;
}

float Danger(float x, float y, int dx, int dy) {
    float danger = 0;
    for (int t = 1; t <= 10; ++t) {
        const float sx = std::clamp(x + dx * 5.0f * std::min(t, 6), 24.0f, 616.0f);
        const float sy = std::clamp(y + dy * 5.0f * std::min(t, 6), 24.0f, 456.0f);
        const float weight = 1.0f / static_cast<float>(t);
        for (const EnemyShot& s : EnemyShots.items) {
            if (!s.InUse) continue;
            const float px = s.X + s.VX * static_cast<float>(t);
            const float py = s.Y + s.VY * static_cast<float>(t);
            const float hw = static_cast<float>(s.HitWidth) / 2 + 5;
            const float hh = static_cast<float>(s.HitHeight) / 2 + 5;
            const float ex = std::fabs(px - sx) - hw, ey = std::fabs(py - sy) - hh;
            if (ex <= 0 && ey <= 0)
                danger += 100 * weight;
            else if (ex < 14 && ey < 14)
                danger += (14 - std::max(ex, ey)) * weight;
        }
        for (const Enemy& e : Enemies.items) {
            if (e.State != kEnemyVulnerable || e.WallBound) continue;
            const float px = e.X + e.VX * static_cast<float>(t);
            const float py = e.Y + e.VY * static_cast<float>(t);
            const float ex = std::fabs(px - sx) - static_cast<float>(e.HitWidth) / 2 - 10;
            const float ey = std::fabs(py - sy) - static_cast<float>(e.HitHeight) / 2 - 10;
            if (ex <= 0 && ey <= 0) danger += 100 * weight;
        }
    }
    return danger;
}

// The target column: under the sturdiest enemy in sight, else a slow sweep.
float TargetX(int32_t frame) {
    float target = frame % 480 < 240 ? 200.0f : 440.0f;
    int32_t best = 0;
    for (const Enemy& e : Enemies.items)
        if ((e.State == kEnemyVulnerable || e.State == kEnemyShielded) && e.Y > 0 && e.Y < 400 &&
            e.HitPoints > best) {
            best = e.HitPoints;
            target = e.X;
        }
    return target;
}

// Nearest bullet, to fly into when a hit is wanted.
bool NearestShot(float& x, float& y) {
    float best = 1e9f;
    for (const EnemyShot& s : EnemyShots.items) {
        if (!s.InUse) continue;
        const float d = std::fabs(s.X - PlayerShip.X) + std::fabs(s.Y - PlayerShip.Y);
        if (d < best) {
            best = d;
            x = s.X;
            y = s.Y;
        }
    }
    return best < 1e9f;
}

void HoldMove(int move, bool fire, bool straight) {
    headless::SetKey(VK_LEFT, kMoves[move][0] < 0);
    headless::SetKey(VK_RIGHT, kMoves[move][0] > 0);
    headless::SetKey(VK_UP, kMoves[move][1] < 0);
    headless::SetKey(VK_DOWN, kMoves[move][1] > 0);
    headless::SetKey(VK_Z, fire && !straight);
    headless::SetKey(VK_X, fire && straight);
}

bool HitWanted(const Scenario& sc) {
    if (!sc.wantHit || FrameCounter < 400) return false;
    return sc.difficulty == 0 ? PlayerShip.EasyGuard != 0 : PlayerShip.Shields == 8;
}

// One frame's keys, as a byte: bits 0..3 the move index, bit 4 fire, bit 5 straight.
uint8_t ChooseKeys(const Scenario& sc, Style& style) {
    const float x = PlayerShip.X, y = PlayerShip.Y;
    const bool fire = !(sc.spareBoss && BossUp());
    int move = 0;
    if (HitWanted(sc)) {
        float tx = x, ty = y;
        if (NearestShot(tx, ty)) {
            const int mx = tx < x - 3 ? -1 : tx > x + 3 ? 1 : 0;
            const int my = ty < y - 3 ? -1 : ty > y + 3 ? 1 : 0;
            for (int m = 0; m < 9; ++m)
                if (kMoves[m][0] == mx && kMoves[m][1] == my) move = m;
        }
    } else if (style.jitter > 0 && static_cast<int>(style.rng.Next() % 100) < style.jitter) {
        move = static_cast<int>(style.rng.Next() % 9);
    } else {
        const bool placed = style.ty >= 0;
        const float tx = placed ? style.tx : TargetX(FrameCounter);
        const float ty = placed ? style.ty : 380;
        const float wx = placed ? 0.2f : 0.05f, wy = placed ? 0.2f : 0.08f;
        float best = 1e30f;
        for (int m = 0; m < 9; ++m) {
            const float nx = x + kMoves[m][0] * 5.0f, ny = y + kMoves[m][1] * 5.0f;
            float cost = Danger(x, y, kMoves[m][0], kMoves[m][1]) * 10;
            cost += std::fabs(nx - tx) * wx + std::fabs(ny - ty) * wy;
            if (m == style.bias) cost -= 3;
            if (cost < best) {
                best = cost;
                move = m;
            }
        }
    }
    const bool straight = fire && std::fabs(TargetX(FrameCounter) - x) < 30;
    return static_cast<uint8_t>(move | (fire ? 16 : 0) | (straight ? 32 : 0));
}

// One frame of play with the given keys; false when the play has ended.
bool Step(const Scenario& sc, uint8_t keys) {
    HoldMove(keys & 15, (keys & 16) != 0, (keys & 32) != 0);
    const bool quit = sc.quitStage != 0 && Stage == sc.quitStage && FrameCounter >= sc.quitFrame;
    headless::SetKey(VK_F12, quit);
    headless::Advance(25);
    return StepPlayFrame();
}

bool ShipLost() {
    return PlayerShip.State == kShipDying || PlayerShip.State == kShipDestroyed;
}

bool Planning(const Scenario& sc) {
    return sc.planFrom > 0 && Stage == 4 && FrameCounter >= sc.planFrom;
}

// Hit points left in the big enemies (the stage-4 mid-boss and the final boss).
int64_t BigStrength() {
    int64_t sum = 0;
    for (const Enemy& e : Enemies.items)
        if ((e.Type == kEnemyMidBoss || e.Type == kEnemyFinalBoss) && e.State != kEnemyFree)
            sum += e.State == kEnemyDying ? 0 : e.HitPoints;
    return sum;
}

struct Trial {
    int64_t cost = 0;
    std::vector<uint8_t> keys;
};

// In a forked copy: flies `segment` frames in the given style, then `ahead` more as the plain
// pilot, and rates the result.
Trial RunTrial(const Scenario& sc, Style style, int segment, int ahead) {
    Trial t;
    const int32_t shields = PlayerShip.Shields, score = Score, graze = GrazeCount;
    const int16_t guard = PlayerShip.EasyGuard;
    const int32_t restores = RestoreCount;
    const bool planning = Planning(sc);
    const int64_t strength = planning ? BigStrength() : 0;
    int64_t lost = 0;
    bool ended = false;
    for (int i = 0; i < segment + ahead && !ended; ++i) {
        if (i == segment) {
            const float tx = style.tx, ty = style.ty;
            style = Style{};
            if (planning) {
                style.tx = tx;
                style.ty = ty;
            }
        }
        const uint8_t k = ChooseKeys(sc, style);
        if (i < segment) t.keys.push_back(k);
        const int32_t before = PlayerShip.Shields;
        ended = !Step(sc, k);
        if (PlayerShip.Shields < before)
            lost += (before - PlayerShip.Shields) * (i < segment ? 3 : 1);
        if (ShipLost()) {
            t.cost = 1000000000 - i;
            return t;
        }
    }
    t.cost = lost * 10000 - (Score - score) / 100 -
             (GrazeCount - graze) * (sc.grazeHungry ? 300 : 3) - (RestoreCount - restores) * 20000;
    if (planning) t.cost -= (strength - BigStrength()) * 20;
    if (sc.wantHit && (guard != PlayerShip.EasyGuard || (shields == 8 && PlayerShip.Shields == 6)))
        t.cost -= 30000;
    return t;
}

struct Child {
    pid_t pid;
    int fd;
};

// Starts a trial in a forked copy of the game; its answer is a few dozen bytes in a pipe.
Child StartTrial(const Scenario& sc, const Style& style, int segment, int ahead) {
    int fds[2];
    if (::pipe(fds) != 0) std::exit(3);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const Trial t = RunTrial(sc, style, segment, ahead);
        const uint32_t n = static_cast<uint32_t>(t.keys.size());
        [[maybe_unused]] ssize_t w = ::write(fds[1], &t.cost, sizeof t.cost);
        w = ::write(fds[1], &n, sizeof n);
        w = ::write(fds[1], t.keys.data(), n);
        std::_Exit(0);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

Trial CollectTrial(const Child& child) {
    Trial t;
    uint32_t n = 0;
    if (::read(child.fd, &t.cost, sizeof t.cost) != sizeof t.cost ||
        ::read(child.fd, &n, sizeof n) != sizeof n) {
        t.cost = INT64_MAX;
    } else {
        t.keys.resize(n);
        size_t got = 0;
        while (got < n) {
            const ssize_t r = ::read(child.fd, t.keys.data() + got, n - got);
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
    }
    ::close(child.fd);
    ::waitpid(child.pid, nullptr, 0);
    return t;
}

// Runs the trials a few at a time (the machine is shared) and keeps the cheapest, the first of
// equals in the order given, so the choice never depends on which child finishes first.
Trial BestTrial(const Scenario& sc, const std::vector<Style>& styles, int segment, int ahead) {
    constexpr size_t kAtOnce = 3;
    Trial best;
    best.cost = INT64_MAX;
    for (size_t from = 0; from < styles.size(); from += kAtOnce) {
        std::vector<Child> running;
        for (size_t k = from; k < std::min(styles.size(), from + kAtOnce); ++k)
            running.push_back(StartTrial(sc, styles[k], segment, ahead));
        for (const Child& c : running) {
            Trial t = CollectTrial(c);
            if (t.cost < best.cost) best = std::move(t);
        }
    }
    return best;
}

void StartPlay(const Scenario& sc) {
    PrepareReplayMachine(sc.fullScreen, sc.difficulty);
    PracticeMode = sc.practiceStage ? -1 : 0;
    StartStage = sc.practiceStage;
    ReplayMode = kReplayRecording;
    PreparePlay();
}

struct Watch {
    bool guardUsed = false, doubleHit = false, timedOut = false;
    int shieldRestores = 0;
};

// Plays one frame of the chosen keys and notes what happened; false when the play has ended.
bool Commit(const Scenario& sc, uint8_t k, Watch& w) {
    const int16_t guard = PlayerShip.EasyGuard;
    const int32_t shields = PlayerShip.Shields;
    const bool bossOut = BossUp() && BossTimer.SecondsLeft <= 0;
    const bool goesOn = Step(sc, k);
    w.guardUsed = w.guardUsed || (guard != 0 && PlayerShip.EasyGuard == 0);
    w.doubleHit = w.doubleHit || shields - PlayerShip.Shields == 2;
    w.timedOut = w.timedOut || bossOut;
    if (PlayerShip.Shields > shields) ++w.shieldRestores;
    return goesOn;
}

// A line on stderr now and then, so a long flight shows where it is.
void Progress(const Scenario& sc, int retreats) {
    static int32_t lastStage = -1, lastMark = -1;
    const int32_t mark = FrameCounter / 500;
    if (Stage == lastStage && mark == lastMark) return;
    lastStage = Stage;
    lastMark = mark;
    std::fprintf(stderr, "%s: stage %d frame %d shields %d score %d retreats %d", sc.name, Stage,
                 FrameCounter, PlayerShip.Shields, Score, retreats);
    if (BossUp() && BossTimer.BossIndex >= 0) {
        const Enemy& b = Enemies.items[static_cast<size_t>(BossTimer.BossIndex)];
        std::fprintf(stderr, " boss hp %d secs %d", b.HitPoints, BossTimer.SecondsLeft);
        if (b.Type == kEnemyFinalBoss)
            std::fprintf(stderr, " phase %d", b.Work[finalboss::kPhaseNumber]);
    }
    std::fprintf(stderr, "\n");
}

// Flies the scenario. When every variation of a segment loses the ship, the flight goes back a
// few segments (replaying its keys from the start: the game repeats itself exactly) and tries
// other variations from there.
bool Fly(const Scenario& sc, const fs::path& out) {
    constexpr int kSegment = 16, kAhead = 72, kTries = 8, kPlanAhead = 128;
    std::vector<uint8_t> history;
    Watch watch;
    StartPlay(sc);
    bool goesOn = true;
    int retreats = 0, back = 2;
    size_t frontier = 0;
    uint64_t round = 0;
    while (goesOn) {
        PilotRandom seeds{(0x2545F4914F6CDD1Dull ^ (history.size() * 7919 + round * 104729)) | 1};
        // Harder places, where the flight has had to go back, get more variations.
        const int tries = back > 2 ? kTries + 4 : kTries;
        std::vector<Style> styles;
        for (int k = 0; k < tries; ++k) {
            Style style;
            if (k > 0) {
                style.bias = static_cast<int>(seeds.Next() % 9);
                style.jitter = k >= 4 ? 25 : 0;
                style.rng.s = seeds.Next() | 1u;
            }
            styles.push_back(style);
        }
        const bool planning = Planning(sc);
        if (planning) {
            // Places to fly to, a little moved on each try after a retreat.
            const float spread = round == 0 ? 0.0f : 40.0f;
            for (const float px : {80.0f, 200.0f, 320.0f, 440.0f, 560.0f})
                for (const float py : {150.0f, 280.0f, 400.0f}) {
                    Style style;
                    const float dx = static_cast<float>(seeds.Next() % 201) / 100.0f - 1.0f;
                    const float dy = static_cast<float>(seeds.Next() % 201) / 100.0f - 1.0f;
                    style.tx = std::clamp(px + dx * spread, 30.0f, 610.0f);
                    style.ty = std::clamp(py + dy * spread, 60.0f, 440.0f);
                    styles.push_back(style);
                }
        }
        const int ahead = planning ? kPlanAhead : kAhead;
        const Trial best = BestTrial(sc, styles, kSegment, ahead);
        if (best.cost >= 1000000000 - kSegment - ahead && !best.keys.empty()) {
            if (++retreats > 3000) {
                std::fprintf(stderr, "%s: no way through at stage %d frame %d\n", sc.name, Stage,
                             FrameCounter);
                EndPlay();
                return false;
            }
            const size_t keep = history.size() > static_cast<size_t>(back * kSegment)
                                    ? history.size() - static_cast<size_t>(back * kSegment)
                                    : 0;
            std::fprintf(stderr, "retreat %d at stage %d frame %d, back %d\n", retreats, Stage,
                         FrameCounter, back);
            frontier = std::max(frontier, history.size());
            history.resize(keep);
            back = std::min(back * 2, 64);
            ++round;
            EndPlay();
            watch = Watch{};
            StartPlay(sc);
            for (uint8_t k : history)
                Commit(sc, k, watch);
            continue;
        }
        // While planning, going back further each time lasts until the flight has passed the
        // place it failed at; otherwise the first easy segment after a retreat would undo it.
        if (best.cost < 10000 && (!planning || history.size() > frontier)) back = 2;
        Progress(sc, retreats);
        for (uint8_t k : best.keys) {
            history.push_back(k);
            goesOn = Commit(sc, k, watch);
            if (!goesOn) break;
        }
        if (best.keys.empty()) {
            history.push_back(0);
            goesOn = Commit(sc, 0, watch);
        }
    }
    const int32_t score = Score, stage = Stage, restores = RestoreCount,
                  shields = PlayerShip.Shields;
    EndPlay();
    std::error_code ec;
    fs::copy_file(ReplayFilePath(), out, fs::copy_options::overwrite_existing, ec);
    std::printf("%s: %zu frames, stage %d at the end, score %d, shields %d, restores %d (%d "
                "shield points), %d retreats%s%s%s\n",
                sc.name, history.size(), stage, score, shields, restores, watch.shieldRestores,
                retreats, watch.guardUsed ? ", EASY guard used" : "",
                watch.doubleHit ? ", a double hit" : "",
                watch.timedOut ? ", a boss timed out" : "");
    return !ec;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_FOLDER [NAME...]\n", argv[0]);
        return 2;
    }
    const fs::path folder = fs::absolute(argv[1]);
    fs::create_directories(folder);
    // A folder of its own for the game's replay file, so pilots can run side by side.
    std::string pattern = (fs::temp_directory_path() / "replay_pilot.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const fs::path work = pattern;
    headless::SetProgramDirectory(work.string() + "/");
    ProgramFolder = work.string() + "/";
    bool ok = true;
    for (const Scenario& sc : kScenarios) {
        bool wanted = argc == 2;
        for (int i = 2; i < argc; ++i)
            wanted = wanted || std::strcmp(argv[i], sc.name) == 0;
        if (!wanted) continue;
        ok = Fly(sc, folder / (std::string(sc.fullScreen ? "replay_f_" : "") + sc.name + ".kvr")) &&
             ok;
        std::fflush(stdout);
    }
    fs::remove_all(work);
    return ok ? 0 : 1;
}
