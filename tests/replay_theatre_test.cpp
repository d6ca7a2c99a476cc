// The replay theatre: every seek reaches its frame through the one silent re-play, so a frame
// reached by a seek is the frame plain playback reaches (the golden trails); and the theatre in
// the play screen, driven by its keys, keeps the play's outcome at any speed, steps exactly,
// restarts the music where it belongs and hands the ship over to the player.
#include "audio/sound_service.h"
#include "base/game_screen.h"
#include "base/shell_flags.h"
#include "drawn_text.h"
#include "fixture.h"
#include "kv_replay/replay_run.h"
#include "kv_replay/state_hash.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "platform/player_choices.h"
#include "platform/system.h"
#include "player/ship.h"
#include "records/input.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "render/panel_text.h"
#include "render/sheets.h"
#include "screens/play_frame.h"
#include "screens/replay_seek.h"
#include "screens/replay_theatre.h"
#include "stages/game_over.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kFolder = fs::path(KV_SOURCE_DIR) / "tests" / "replays";

// The play of a replay file set up as the replay checker sets it up, ready to seek.
void PrepareSeekablePlay(const fs::path& file) {
    ASSERT_EQ(LoadReplayFile(file.string()).status, 0);
    const int32_t practice = RecordedPracticeStage();
    PrepareReplayMachine(ReplayFileIsFullScreen(file.string()), ReplayData.Level);
    PracticeMode = practice > 0 ? -1 : 0;
    StartStage = practice;
    ReplayMode = kReplayPlayback;
}

uint32_t Hash32() {
    return static_cast<uint32_t>(PlayStateHash());
}

} // namespace

// For every golden replay, seeks to its first frame, into the middle of its first stage, to each
// stage's last frame and the next stage's first, to each clear's first frame and to its last
// frame, in an order that goes back as well as on, re-played from the play's start and from the
// start of the target's stage: the frames that follow each seek have the hashes plain playback
// gave them.
TEST(GoldenReplays, ASeekReachesTheFramePlainPlaybackReaches) {
    for (const auto& entry : fs::directory_iterator(kFolder)) {
        if (entry.path().extension() != ".kvr") continue;
        const fs::path file = entry.path();
        const std::vector<uint32_t> trail = ReadTrail(fs::path(file).replace_extension(".trail"));
        SCOPED_TRACE(file.filename().string());
        PrepareSeekablePlay(file);
        std::vector<int64_t> clears;
        bool clearing = false;
        int64_t frames = 0;
        const int64_t ran = ReplayToFrame(kLongestReplayPlay, [&](int64_t at) {
            if (StageCleared && !clearing) clears.push_back(at);
            clearing = StageCleared != 0;
            frames = at + 1;
        });
        const ReplayTimeline timeline = MapReplay();
        ASSERT_EQ(frames, static_cast<int64_t>(trail.size()));
        ASSERT_EQ(ran, frames);
        ASSERT_EQ(timeline.frames, frames);

        std::vector<int64_t> targets = {frames - 1, 0};
        const int64_t firstEnd =
            timeline.stageStarts.size() > 1 ? timeline.stageStarts[1] : timeline.frames;
        targets.push_back(firstEnd / 2);
        for (size_t s = 1; s < timeline.stageStarts.size(); ++s) {
            targets.push_back(timeline.stageStarts[s]);
            targets.push_back(timeline.stageStarts[s] - 1);
            const int64_t end =
                s + 1 < timeline.stageStarts.size() ? timeline.stageStarts[s + 1] : frames;
            targets.push_back((timeline.stageStarts[s] + end) / 2);
        }
        targets.insert(targets.end(), clears.rbegin(), clears.rend());
        // From the play's start, and from the start of the target's stage as the theatre seeks.
        for (const ReplayTimeline* map : {static_cast<const ReplayTimeline*>(nullptr), &timeline})
            for (const int64_t target : targets) {
                SCOPED_TRACE("frame " + std::to_string(target) + (map ? " from its stage" : ""));
                ASSERT_EQ(ReplayToFrame(target, {}, map), target);
                for (int64_t at = target; at < std::min<int64_t>(target + 3, frames); ++at)
                    ReplayFrameSilently(
                        [&] { EXPECT_EQ(Hash32(), trail[static_cast<size_t>(at)]); });
            }
        ASSERT_EQ(timeline.entries.size() + 1, timeline.stageStarts.size());
    }
}

// Past the end of the play a seek stops where the play ends.
TEST(GoldenReplays, ASeekPastTheEndStopsAtTheEnd) {
    PrepareSeekablePlay(kFolder / "practice1_easy.kvr");
    const ReplayTimeline timeline = MapReplay();
    EXPECT_EQ(ReplayToFrame(timeline.frames + 500), timeline.frames);
    EXPECT_TRUE(ReturnToTitle);
}

class ReplayTheatreTest : public GameTest {
  protected:
    // Plays `golden` back through the play screen of a playback as the display mode's replay, as
    // the launch pad starts it, and records each presented picture's stage, frame and score.
    int32_t Watch(const std::string& golden) {
        WriteAssets();
        OpenDisplayWithAssets();
        fs::copy_file(kFolder / golden, dir_ / "replay_w.kvr",
                      fs::copy_options::overwrite_existing);
        EXPECT_EQ(LoadReplayFile((dir_ / "replay_w.kvr").string()).status, 0);
        const int32_t practice = RecordedPracticeStage();
        PracticeMode = practice > 0 ? -1 : 0;
        StartStage = practice;
        Stage = 0;
        ReplayMode = kReplayPlayback;
        // The key clock of a case before, whose virtual time ran on further, is not this one's.
        LastAcceptedKeyTime = 0;
        size_t outlines = headless::OutlineLog().size();
        headless::OnUpdate([this, &outlines](int64_t) {
            // The bar is the only thing drawn with outlines here (no debug overlay).
            const auto& log = headless::OutlineLog();
            const bool bar = log.size() > outlines;
            lastOutlines_.assign(log.begin() + static_cast<ptrdiff_t>(outlines), log.end());
            outlines = log.size();
            shown_.push_back({Stage, FrameCounter, Score, PlayerShip.Shields, ReplayMode,
                              headless::Now(), Paused != 0, bar, FpsValue});
            if (keepFrame_ && keepFrame_()) {
                kept_.push_back(headless::LastFrame());
                lines_.push_back(keepLine_ ? keepLine_() : 0);
            }
        });
        const int32_t next = ReplayScreen();
        headless::OnUpdate(nullptr);
        return next;
    }
    // Presses a key for 60 ms of virtual time from `at` (ms since the play began).
    static void Press(int32_t key, uint32_t at) { headless::HoldKey(key, 1000 + at, 1060 + at); }

    // Esc long after any practice run of the corpus has ended at x8: it resumes a held end.
    static void ResumeLate() { headless::HoldKey(VK_ESCAPE, 1000 + 900000, 1000 + 900060); }

    struct Shown {
        int32_t stage, frame, score, shields, mode;
        uint32_t at; // virtual ms
        bool paused, bar;
        int32_t fps; // the frame rate the HUD shows
    };
    std::vector<Shown> shown_;
    // When it says so, the draw calls of the picture presented are kept.
    std::function<bool()> keepFrame_;
    std::function<int32_t()> keepLine_; // and the line read from each
    std::vector<std::vector<headless::DrawCall>> kept_;
    std::vector<int32_t> lines_;
    // The outlines drawn for the last picture presented (after the one before it).
    std::vector<headless::OutlineCall> lastOutlines_;

    // The bar's text as it was drawn in the last picture, "" when it differs from every
    // candidate: each candidate is drawn again in the bar's place and its outlines compared.
    std::string BarReads(const std::vector<std::string>& candidates) {
        for (const std::string& text : candidates) {
            headless::ClearOutlineLog();
            DrawPanelText(text, 8, 32);
            if (headless::OutlineLog().size() == lastOutlines_.size() &&
                std::equal(lastOutlines_.begin(), lastOutlines_.end(),
                           headless::OutlineLog().begin(), [](const auto& a, const auto& b) {
                               return a.left == b.left && a.top == b.top && a.right == b.right &&
                                      a.bottom == b.bottom && a.colour == b.colour;
                           }))
                return text;
        }
        return "";
    }
};

// At the fastest speed the play runs every frame as at x1: the final score is kv_replay's.
TEST_F(ReplayTheatreTest, TheFastestSpeedEndsWithTheCheckersScore) {
    const ReplayOutcome checked = PlayReplayFile((kFolder / "practice1_easy.kvr").string());
    ASSERT_EQ(checked.status, kReplayOk);
    headless::Reset();
    for (uint32_t n = 0; n < 4; ++n) // x1 -> x2 -> x4 -> x8 -> max
        Press(kTheatreSpeed, 100 + 200 * n);
    ResumeLate();
    EXPECT_EQ(Watch("practice1_easy.kvr"), 1);
    EXPECT_EQ(Score, checked.finalScore);
    // Fast, the pictures are only the ones a display can show: far fewer than frames.
    EXPECT_LT(shown_.size(), static_cast<size_t>(checked.stages.at(0).frames / 2));
}

// At x8 (320 frames a second) a picture is shown at most once a display refresh, and no less:
// as many a second as the display refreshes, whatever its rate.
TEST_F(ReplayTheatreTest, FastPicturesFollowTheDisplaysRefreshRate) {
    for (const int32_t hertz : {60, 144}) {
        SCOPED_TRACE(hertz);
        headless::Reset();
        headless::SetRefreshRate(hertz);
        shown_.clear();
        for (uint32_t n = 0; n < 3; ++n) // x1 -> x2 -> x4 -> x8
            Press(kTheatreSpeed, 100 + 200 * n);
        ResumeLate();
        Watch("practice1_easy.kvr");
        std::vector<uint32_t> times;
        for (const Shown& s : shown_)
            if (s.at >= 1000 + 1000) times.push_back(s.at);
        ASSERT_GE(times.size(), 100u);
        const double seconds = (times.back() - times.front()) / 1000.0;
        const double rate = static_cast<double>(times.size() - 1) / seconds;
        EXPECT_LE(rate, hertz * 1.01);
        EXPECT_GE(rate, hertz * 0.97);
    }
}

// Paused with Esc, Space moves the held picture on by one frame and F by ten.
TEST_F(ReplayTheatreTest, WhilePausedTheStepKeysMoveOneAndTenFrames) {
    headless::HoldKey(VK_ESCAPE, 1000 + 2000, 1000 + 2060);
    // The pause loop turns once a millisecond of virtual time.
    Press(kTheatreStep, 2300);
    Press(kTheatreStep, 2600);
    Press(kTheatreStep10, 2900);
    headless::HoldKey(VK_F6, 1000 + 3400, 1000 + 3500);
    Watch("practice1_easy.kvr");
    std::vector<int32_t> held; // frames presented more than once in a row: held by the pause
    for (size_t i = 1; i < shown_.size(); ++i)
        if (shown_[i].frame == shown_[i - 1].frame &&
            (held.empty() || held.back() != shown_[i].frame))
            held.push_back(shown_[i].frame);
    ASSERT_GE(held.size(), 4u);
    EXPECT_EQ(held[1], held[0] + 1);
    EXPECT_EQ(held[2], held[1] + 1);
    EXPECT_EQ(held[3], held[2] + 10);
}

// Ten seconds on, the stage's piece plays on from where it would be by then.
TEST_F(ReplayTheatreTest, AfterASeekTheStagePiecePlaysFromItsPlace) {
    Press(kTheatreForward10, 3000);
    headless::HoldKey(VK_F6, 1000 + 3500, 1000 + 3600);
    headless::ClearSoundLog();
    Watch("practice1_easy.kvr");
    const auto& log = headless::SoundLog();
    const auto seek = std::find_if(
        log.begin(), log.end(), [](const headless::SoundCall& c) { return c.routine == "MTSeek"; });
    ASSERT_NE(seek, log.end());
    const auto read = std::find_if(std::make_reverse_iterator(seek), log.rend(),
                                   [](const auto& c) { return c.routine == "MTReadFile"; });
    ASSERT_NE(read, log.rend());
    EXPECT_NE(read->path.find("dayandda.mid"), std::string::npos) << read->path;
    // The frame after the seek: the picture that jumps forward.
    const auto jump =
        std::adjacent_find(shown_.begin(), shown_.end(),
                           [](const auto& a, const auto& b) { return b.frame > a.frame + 100; });
    ASSERT_NE(jump, shown_.end());
    EXPECT_GE((jump + 1)->frame, 400 + 3000 / 25 - 5);
    // The piece started on the stage's first frame; its place is the time since then.
    EXPECT_EQ(seek->a, 25 * (jump + 1)->frame);
}

// After that seek the effects still sounding at the frame reached sound again, each from the
// place it has reached; with waves too short to last a frame, none does.
TEST_F(ReplayTheatreTest, AfterASeekTheEffectsStillSoundingPlayOnFromTheirPlace) {
    std::map<uint32_t, std::map<int32_t, int32_t>> restarted; // wave length -> slot -> ms
    int64_t target = -1;
    for (const uint32_t length : {60000u, 20u}) {
        headless::Reset();
        shown_.clear();
        for (int32_t slot = 1; slot <= 6; ++slot)
            headless::SetWaveLength(slot, length);
        Press(kTheatreForward10, 3000);
        headless::HoldKey(VK_F6, 1000 + 3500, 1000 + 3600);
        Watch("practice1_easy.kvr");
        const auto jump =
            std::adjacent_find(shown_.begin(), shown_.end(), [](const auto& a, const auto& b) {
                return b.frame > a.frame + 100;
            });
        ASSERT_NE(jump, shown_.end());
        target = (jump + 1)->frame;
        restarted[length] = {};
        for (const headless::SoundCall& c : headless::SoundLog())
            if (c.routine == "STPlayFrom") restarted[length][c.a] = c.b;
    }

    // The effects started before that frame, from a plain silent re-play.
    PrepareSeekablePlay(kFolder / "practice1_easy.kvr");
    ASSERT_EQ(ReplayToFrame(target), target);
    std::map<int32_t, int32_t> expected;
    for (int32_t slot = 1; slot <= 6; ++slot) {
        const int64_t at = SoundEffectCue[static_cast<size_t>(slot - 1)];
        if (at >= 0) expected[slot] = static_cast<int32_t>((target - at) * 25);
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(restarted[60000], expected);
    EXPECT_TRUE(restarted[20].empty());
}

// Taken over, the run records on from the watched inputs: kv_replay reaches the take-over frame
// with the watched replay's state and plays on to the end of the flight; neither the watched
// file nor the high-score table changes.
TEST_F(ReplayTheatreTest, ATakenOverRunIsKeptAndNeverRanked) {
    const std::vector<uint8_t> watched = ReadBytes(kFolder / "practice2_normal.kvr");
    const auto table = HighScores;
    Press(kTheatreTakeOver, 20000);
    headless::HoldKey(VK_LEFT, 1000 + 20200, 1000 + 21500);
    headless::HoldKey(VK_Z, 1000 + 20200, 1000 + 24000);
    headless::HoldKey(VK_F6, 1000 + 24000, 1000 + 24100);
    EXPECT_EQ(Watch("practice2_normal.kvr"), 1);

    EXPECT_EQ(ReadBytes(dir_ / "replay_w.kvr"), watched);
    EXPECT_EQ(HighScores, table);
    const auto live = std::find_if(shown_.begin(), shown_.end(),
                                   [](const Shown& s) { return s.mode == kReplayRecording; });
    ASSERT_NE(live, shown_.end()) << "the ship was never taken over";
    const Shown last = shown_.back();
    ASSERT_GT(last.frame, live->frame + 100);

    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(dir_ / "replays"))
        kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].filename().string().rfind("replay_w-", 0), 0u) << kept[0];

    // The trail of the watched replay holds its state hash after every frame.
    const std::vector<uint32_t> trail = ReadTrail(kFolder / "practice2_normal.trail");
    const int32_t taken = live->frame; // the first frame flown live
    RunOptions options;
    options.probes = {{2, taken - 1}, {2, last.frame}};
    const ReplayOutcome again = PlayReplayFile(kept[0].string(), options);
    ASSERT_TRUE(again.probes[0].reached && again.probes[1].reached);
    EXPECT_EQ(static_cast<uint32_t>(again.probes[0].hash),
              trail.at(static_cast<size_t>(taken - 1)));
    EXPECT_EQ(again.probes[1].score, last.score);
    EXPECT_EQ(again.probes[1].shields, last.shields);
}

// A taken-over flight with nowhere to be kept (a file stands where the replays folder goes) says so
// in a box on the screen when it ends: it has no other copy.
TEST_F(ReplayTheatreTest, ATakenOverFlightThatCannotBeKeptSaysSoOnTheScreen) {
    std::ofstream(dir_ / "replays") << "not a folder";
    Press(kTheatreTakeOver, 2000);
    headless::HoldKey(VK_F6, 1000 + 4000, 1000 + 4100);
    EXPECT_EQ(Watch("practice1_easy.kvr"), 1);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    const std::string& text = headless::MessageBoxes()[0].text;
    EXPECT_TRUE(text.starts_with("The flight you took over could not be kept: the replay was not "
                                 "kept in "))
        << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
}

// Every recording is kept under its date and time beside the display mode's file; the replays
// folder holds the newest 100, whichever display mode made them.
TEST_F(ReplayTheatreTest, TheReplaysFolderKeepsTheNewestHundred) {
    ReplayData.Inputs.assign(size_t{kReplayFrames} * kReplaySlots, 0);
    ReplayData.Level = 1;
    const std::time_t start = 1765640000; // 13 December 2025, mid-afternoon
    std::vector<std::string> paths;
    for (int n = 0; n < 102; ++n) {
        FullScreen = n % 2 ? -1 : 0;
        paths.push_back(KeepReplayCopy(start + 60 * n));
        ASSERT_FALSE(paths.back().empty());
    }
    // Two in the same second, in the same display mode, are both kept.
    const std::string twin = KeepReplayCopy(start + 60 * 101);
    FullScreen = 0;
    EXPECT_NE(twin, paths.back());
    EXPECT_TRUE(twin.ends_with("-2.kvr")) << twin;

    size_t count = 0;
    for (const auto& e : fs::directory_iterator(dir_ / "replays")) {
        ++count;
        EXPECT_EQ(fs::file_size(e.path()), kReplayFileSize);
    }
    EXPECT_EQ(count, 100u);
    for (int n = 0; n < 3; ++n)
        EXPECT_FALSE(fs::exists(paths[static_cast<size_t>(n)])) << n;
    EXPECT_TRUE(fs::exists(paths[3]));
    EXPECT_EQ(fs::path(paths[1]).filename().string().rfind("replay_f-", 0), 0u);
    EXPECT_EQ(ReadBytes(twin), EncodeReplay());
}

// Random theatre keys at random moments (seeks both ways, speeds, pause and steps, the bar, the
// take-over and flying on, then F12): the play keeps its bounds, the watched file stays as it was,
// nothing is reported, and a taken-over flight is kept whole. KV_THEATRE_SOAK_KEYS sets how many
// keys (the sanitizer build presses more).
TEST_F(ReplayTheatreTest, RandomTheatreKeysKeepThePlaySound) {
    const char* wanted = std::getenv("KV_THEATRE_SOAK_KEYS");
    const int keys = wanted ? std::max(1, std::atoi(wanted)) : 150;
    const int32_t theatreKeys[] = {kTheatreFastHold,
                                   kTheatreSpeed,
                                   kTheatreStep,
                                   kTheatreStep10,
                                   kTheatreBack10,
                                   kTheatreForward10,
                                   kTheatreBack60,
                                   kTheatreForward60,
                                   kTheatrePrevStage,
                                   kTheatreStageStart,
                                   kTheatreNextStage,
                                   kTheatreLastHit,
                                   kTheatreBar,
                                   VK_ESCAPE,
                                   VK_LEFT,
                                   VK_UP,
                                   VK_Z,
                                   kTheatreTakeOver};
    std::mt19937 dice(20261214);
    uint32_t at = 200;
    for (int n = 0; n < keys; ++n) {
        // The take-over is rare, so that most of the soak seeks and steps.
        const size_t pick = dice() % std::size(theatreKeys);
        const int32_t key = theatreKeys[pick] == kTheatreTakeOver && dice() % 8 != 0
                                ? kTheatreStep
                                : theatreKeys[pick];
        const uint32_t held = 30 + dice() % 300;
        headless::HoldKey(key, 1000 + at, 1000 + at + held);
        at += 20 + dice() % 400;
    }
    headless::HoldKey(VK_F12, 1000 + at, 1000 + at + 100);
    const std::vector<uint8_t> watched = ReadBytes(kFolder / "normal_run.kvr");
    const int32_t next = Watch("normal_run.kvr");
    EXPECT_TRUE(next == kScreenQuit || next == kScreenTitle) << next;
    EXPECT_TRUE(headless::MessageBoxes().empty());
    EXPECT_EQ(ReadBytes(dir_ / "replay_w.kvr"), watched);
    ASSERT_FALSE(shown_.empty());
    // A stage's clear ends on frame -1 of the next stage (5 after the last).
    for (const Shown& s : shown_) {
        ASSERT_GE(s.stage, 1);
        ASSERT_LE(s.stage, 5);
        ASSERT_GE(s.frame, -1);
        ASSERT_LT(s.frame, kReplayFrames);
    }
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_ / "replays", ec))
        EXPECT_EQ(LoadReplayFile(e.path().string()).status, 0) << e.path();
}

// Back further than the replay goes, Q and A reach its first frame.
TEST_F(ReplayTheatreTest, SeeksBackPastTheStartReachTheFirstFrame) {
    const struct {
        int32_t key;
        uint32_t at; // ms into the playback
    } cases[] = {{kTheatreBack10, 3000}, {kTheatreBack60, 20000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        headless::Reset();
        shown_.clear();
        Press(c.key, c.at);
        headless::HoldKey(VK_F6, 1000 + c.at + 500, 1000 + c.at + 600);
        Watch("practice1_easy.kvr");
        const auto back =
            std::adjacent_find(shown_.begin(), shown_.end(),
                               [](const auto& a, const auto& b) { return b.frame < a.frame; });
        ASSERT_NE(back, shown_.end()) << "no seek back";
        EXPECT_GE(back->frame, static_cast<int32_t>(c.at / 25) - 10);
        EXPECT_EQ((back + 1)->frame, 0);
    }
}

// Moved by the theatre's keys (seeks, a speed), a playback holds its last frame, paused and with
// the bar saying so, until Esc ends it as the game ends it; watched without them, it ends at once.
TEST_F(ReplayTheatreTest, ADrivenPlaybackHoldsItsLastFrame) {
    const ReplayOutcome checked = PlayReplayFile((kFolder / "practice1_easy.kvr").string());
    ASSERT_EQ(checked.status, kReplayOk);
    const int32_t minutes = checked.stages.at(0).frames / 2400 + 1;
    const struct {
        const char* name;
        int32_t key;
        int32_t presses;
    } cases[] = {
        {"60 s on past the end", kTheatreForward60, minutes},
        {"10 s on near the end", kTheatreForward10, checked.stages.at(0).frames / 400 + 1},
        {"x8", kTheatreSpeed, 3},
        {"no theatre key", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        headless::Reset();
        shown_.clear();
        for (int32_t n = 0; n < c.presses; ++n)
            Press(c.key, 100 + 200 * static_cast<uint32_t>(n));
        ResumeLate();
        EXPECT_EQ(Watch("practice1_easy.kvr"), 1);
        EXPECT_TRUE(TheatrePlayedToEnd);
        EXPECT_EQ(Score, checked.finalScore);
        ASSERT_FALSE(shown_.empty());
        // Held, the playback leaves only once Esc resumes it, its picture the bar's.
        EXPECT_EQ(headless::Now() >= 1000 + 900000, c.presses > 0 && c.key != 0) << headless::Now();
        EXPECT_EQ(shown_.back().bar, c.presses > 0 && c.key != 0);
    }
}

// Held at the end of a playback that ends with a stage clear (a practice run, the whole game), the
// bar reads the last stage played and its last frame, with the time in that stage and in the
// whole run; never the next stage's frame -1 that the clear's last frame has moved on to.
TEST_F(ReplayTheatreTest, TheBarAtTheEndShowsTheLastStagePlayedAndItsLastFrame) {
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {
        // kv_replay: 4545 frames, the last one frame 4544.
        {"practice1_easy.kvr", "S1 1:53 1:53 F4544 MAX END"},
        {"practice2_normal.kvr", "S2 2:33 2:33 F6156 MAX END"},
        // Stages of 5208, 6054, 14903 and 15598 frames.
        {"normal_run.kvr", "S4 6:29 17:24 F15597 MAX END"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        headless::Reset();
        shown_.clear();
        for (uint32_t n = 0; n < 4; ++n) // x1 -> x2 -> x4 -> x8 -> as fast as it goes
            Press(kTheatreSpeed, 100 + 200 * n);
        ResumeLate();
        EXPECT_EQ(Watch(c.file), 1);
        ASSERT_TRUE(TheatrePlayedToEnd);
        ASSERT_TRUE(shown_.back().bar);
        EXPECT_EQ(BarReads({c.expected}), c.expected);
    }
}

// The frame rate counts the pictures shown: not the frames a seek re-plays unseen, nor those a
// fast playback runs between two refreshes of the display.
TEST_F(ReplayTheatreTest, TheFrameRateCountsOnlyPicturesShown) {
    const struct {
        const char* name;
        std::vector<int32_t> keys; // pressed 2 s apart from 1 s in
        int32_t most;              // pictures a second, and the one that closes a second
    } cases[] = {
        {"seeks at x1",
         {kTheatreForward10, kTheatreForward60, kTheatreBack10, kTheatreNextStage},
         41},
        {"x8, 320 frames a second", {kTheatreSpeed, kTheatreSpeed, kTheatreSpeed}, 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        headless::Reset();
        headless::SetRefreshRate(60);
        shown_.clear();
        for (size_t n = 0; n < c.keys.size(); ++n)
            Press(c.keys[n], 1000 + 2000 * static_cast<uint32_t>(n));
        headless::HoldKey(VK_F6, 1000 + 12000, 1000 + 12100);
        Watch("normal_run.kvr");
        ASSERT_GT(shown_.size(), 100u);
        int32_t most = 0;
        for (const Shown& s : shown_) {
            ASSERT_LE(s.fps, c.most) << "stage " << s.stage << " frame " << s.frame;
            most = std::max(most, s.fps);
        }
        EXPECT_GE(most, c.most - 3);
    }
}

// Shift with the speed key goes back a speed; with the last hit's key, to the hit before the one
// H goes to, and again one further back from the hit just reached.
TEST_F(ReplayTheatreTest, ShiftGoesBackASpeedAndAHit) {
    // Frames advanced in the second after `from` ms of the playback.
    const auto pace = [this](uint32_t from) {
        int32_t first = -1, last = -1;
        for (const Shown& s : shown_)
            if (s.at >= 1000 + from && s.at < 1000 + from + 1000) {
                if (first < 0) first = s.frame;
                last = s.frame;
            }
        return last - first;
    };
    const struct {
        const char* name;
        std::vector<std::pair<int32_t, bool>> presses; // key, with Shift
        int32_t pace;                                  // frames a second after them
    } speeds[] = {
        {"Shift+S from x1", {{kTheatreSpeed, true}}, 20},
        {"S, S, Shift+S",
         {{kTheatreSpeed, false}, {kTheatreSpeed, false}, {kTheatreSpeed, true}},
         80},
        {"S three times, Shift+S twice",
         {{kTheatreSpeed, false},
          {kTheatreSpeed, false},
          {kTheatreSpeed, false},
          {kTheatreSpeed, true},
          {kTheatreSpeed, true}},
         80},
    };
    for (const auto& c : speeds) {
        SCOPED_TRACE(c.name);
        headless::Reset();
        shown_.clear();
        uint32_t at = 200;
        for (const auto& [key, shift] : c.presses) {
            if (shift) headless::HoldKey(VK_SHIFT, 1000 + at - 20, 1000 + at + 80);
            Press(key, at);
            at += 200;
        }
        headless::HoldKey(VK_F6, 1000 + 4000, 1000 + 4100);
        Watch("practice1_easy.kvr");
        EXPECT_NEAR(pace(2000), c.pace, 2);
    }

    // The hits of the flight, from a silent re-play.
    PrepareSeekablePlay(kFolder / "practice3_hard.kvr");
    std::vector<int64_t> hits = MapReplay().hits;
    ASSERT_GE(hits.size(), 4u);
    hits.erase(hits.begin()); // from the second on, a hit each more than a second apart
    ASSERT_GT(hits[2] - hits[1], 40);
    ASSERT_GT(hits[3] - hits[2], 200);
    headless::Reset();
    shown_.clear();
    // H 2.5 s after the third of them (before the next); half a second on, Shift+H; a tenth of a
    // second on, again.
    const uint32_t h = static_cast<uint32_t>(hits[2] + 100) * 25;
    Press(kTheatreLastHit, h);
    headless::HoldKey(VK_SHIFT, 1000 + h + 480, 1000 + h + 700);
    Press(kTheatreLastHit, h + 500);
    Press(kTheatreLastHit, h + 620);
    headless::HoldKey(VK_F6, 1000 + h + 2000, 1000 + h + 2100);
    Watch("practice3_hard.kvr");
    std::vector<int32_t> landed; // the frame shown after each jump back
    for (size_t i = 1; i < shown_.size(); ++i)
        if (shown_[i].frame < shown_[i - 1].frame) landed.push_back(shown_[i].frame);
    EXPECT_EQ(landed,
              (std::vector<int32_t>{static_cast<int32_t>(hits[2]), static_cast<int32_t>(hits[1]),
                                    static_cast<int32_t>(hits[0])}));
}

// Paused, B shows the bar on the held picture at once; the choice is kept for the next playback.
TEST_F(ReplayTheatreTest, WhilePausedTheBarKeyRedrawsTheHeldPicture) {
    ASSERT_FALSE(ReplayBarChosen());
    headless::HoldKey(VK_ESCAPE, 1000 + 2000, 1000 + 2060);
    Press(kTheatreBar, 2500);
    headless::HoldKey(VK_F6, 1000 + 3500, 1000 + 3600);
    Watch("practice1_easy.kvr");
    const auto paused =
        std::find_if(shown_.begin(), shown_.end(), [](const Shown& s) { return s.paused; });
    ASSERT_NE(paused, shown_.end());
    EXPECT_FALSE(paused->bar);
    EXPECT_TRUE(std::none_of(shown_.begin(), paused, [](const Shown& s) { return s.bar; }));
    const auto redrawn = std::find_if(paused, shown_.end(), [](const Shown& s) {
        return s.paused && s.bar && s.at >= 1000 + 2500 && s.at < 1000 + 3500;
    });
    ASSERT_NE(redrawn, shown_.end()) << "the held picture kept its old bar";
    EXPECT_EQ(redrawn->frame, paused->frame);
    EXPECT_TRUE(ReplayBarChosen());
}

namespace {

struct Box {
    int32_t left, top, right, bottom;
    bool Meets(const Box& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// The first glyph of `line` (its top) that lies over a glyph of another line or over the HUD's
// boxes of the shield and the graze gauge, as "(x, y) over (x, y)"; empty when it stands clear.
// Cells are 24 high: the game's own lines 20 apart touch, its glyphs do not.
std::string FirstOverlap(const std::vector<headless::DrawCall>& frame, int32_t line) {
    std::vector<Box> glyphs, others;
    for (const auto& c : frame) {
        if (c.kind != headless::DrawCall::Blit) continue;
        const Box b{c.x, c.y, c.x + c.w, c.y + c.h};
        if (c.src == kSheetFont)
            glyphs.push_back(b);
        else if (c.w == 252) // the shield box and the graze gauge's frame
            others.push_back(b);
    }
    auto say = [](const Box& a, const Box& b) {
        return "(" + std::to_string(a.left) + ", " + std::to_string(a.top) + ") over (" +
               std::to_string(b.left) + ", " + std::to_string(b.top) + ")";
    };
    for (const Box& g : glyphs) {
        if (g.top != line) continue;
        for (const Box& o : others)
            if (g.Meets(o)) return say(g, o);
        for (const Box& h : glyphs)
            if (h.top != g.top && g.Meets(h)) return say(g, h);
    }
    return {};
}

} // namespace

// The pause held over a stage's start texts and the take-over's text stand clear of every other
// text and of the HUD's gauges; so does the longest bar.
TEST_F(ReplayTheatreTest, TheTheatresTextsStandClear) {
    const struct {
        const char* name;
        int32_t key;
        uint32_t at;
        std::function<bool()> keep;
        std::function<int32_t()> line; // the top of the text's glyphs
    } cases[] = {
        {"paused under READY", VK_ESCAPE, 500, [] { return Paused != 0; },
         [] { return PauseTextY - 12; }},
        {"taken over", kTheatreTakeOver, 20000, [] { return ReplayMode == kReplayRecording; },
         [] { return 30; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        headless::Reset();
        kept_.clear();
        lines_.clear();
        keepFrame_ = c.keep;
        keepLine_ = c.line;
        Press(c.key, c.at);
        headless::HoldKey(VK_F6, 1000 + c.at + 1000, 1000 + c.at + 1100);
        Watch("practice2_normal.kvr");
        keepFrame_ = nullptr;
        ASSERT_FALSE(kept_.empty());
        for (const auto& frame : kept_) {
            ASSERT_FALSE(TextOnLine(frame, lines_.at(&frame - kept_.data())).empty());
            ASSERT_EQ(FirstOverlap(frame, lines_.at(&frame - kept_.data())), "");
        }
    }
    // The graze gauge's frame starts at x 375: the longest bar of a stage that fills the replay's
    // 65536 frames, and the longest held at the end of four stages of ten minutes each (a boss
    // leaves after at most five).
    EXPECT_LT(PanelBoxFor("S4 27:18 110:53 F65535 *1/2 II", 8, 32).right, 375);
    EXPECT_LT(PanelBoxFor("S4 9:59 39:59 F23999 *1/2 END", 8, 32).right, 375);
}
