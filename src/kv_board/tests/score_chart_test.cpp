// The score chart of a replay, recorded while the replay is played as the board verifies it.
#include "kv_board/score_chart.h"
#include "player/ship.h"
#include "records/play_state.h"

#include <gtest/gtest.h>
#include <map>

namespace {

using board::ScoreChart;

struct Played {
    ReplayOutcome outcome;
    ScoreChart chart;
    std::map<int32_t, int32_t> scoreAt; // run frame -> score after its logic
    std::vector<int32_t> shipStruck;    // frames where the ship's own record shows a fresh hit
};

Played Play(const std::string& file) {
    Played p;
    RunOptions options;
    int32_t frame = 0;
    int16_t guard = 0;
    int32_t stage = -1, shields = 0;
    // The test's own look at the ship: a hit makes the ship invulnerable on that frame with
    // fewer shield points (a restore does so with more or as many), or dying, or on EASY takes
    // the stage's guard.
    options.afterLogic = [&] {
        const bool fresh = Stage == stage;
        const bool struck =
            (PlayerShip.State == kShipInvulnerable &&
             PlayerShip.InvulnerableSince == FrameCounter && PlayerShip.Shields < shields) ||
            (PlayerShip.State == kShipDying && PlayerShip.DyingSince == FrameCounter) ||
            (fresh && guard != 0 && PlayerShip.EasyGuard == 0);
        if (struck && fresh) p.shipStruck.push_back(frame);
        p.scoreAt[frame] = Score;
        guard = PlayerShip.EasyGuard;
        shields = PlayerShip.Shields;
        stage = Stage;
        ++frame;
    };
    board::ChartRecorder recorder;
    recorder.Attach(options);
    p.outcome = PlayReplayFile(std::string(KV_REPLAYS_DIR) + "/" + file, options);
    p.chart = recorder.Take();
    return p;
}

TEST(ScoreChart, FollowsTheRunStageByStage) {
    for (const char* file : {"normal_run.kvr", "practice1_easy.kvr", "practice3_hard.kvr",
                             "graze_restore_stage2.kvr"}) {
        SCOPED_TRACE(file);
        const Played p = Play(file);
        ASSERT_EQ(p.outcome.status, kReplayOk);
        const ScoreChart& c = p.chart;
        // A stage starts where the frames of the ones before it end.
        ASSERT_EQ(c.stageStarts.size(), p.outcome.stages.size());
        int32_t start = 0;
        for (size_t i = 0; i < c.stageStarts.size(); ++i) {
            EXPECT_EQ(c.stageStarts[i], start);
            start += p.outcome.stages[i].frames;
        }
        ASSERT_GE(c.points.size(), 2u);
        EXPECT_EQ(c.points.front().frame, 0);
        EXPECT_EQ(c.points.back().frame, start - 1);
        EXPECT_EQ(c.points.back().score, p.outcome.finalScore);
        EXPECT_LE(c.points.size(), board::kMaxChartPoints);
        for (const auto& point : c.points)
            EXPECT_EQ(point.score, p.scoreAt.at(point.frame));
        // Each stage's score at its end lies on the chart's line.
        int32_t end = -1;
        for (const StageOutcome& s : p.outcome.stages) {
            end += s.frames;
            EXPECT_EQ(p.scoreAt.at(end), s.score);
        }
    }
}

TEST(ScoreChart, MarksTheFramesWhereTheShipWasHit) {
    // practice1_easy: the EASY guard takes a hit; practice3_hard: a double hit on HARD.
    for (const char* file : {"practice1_easy.kvr", "practice3_hard.kvr", "normal_run.kvr"}) {
        SCOPED_TRACE(file);
        const Played p = Play(file);
        EXPECT_FALSE(p.chart.hits.empty());
        EXPECT_EQ(p.chart.hits, p.shipStruck);
    }
}

TEST(ScoreChart, WatchingChangesNothingOfThePlay) {
    const Played watched = Play("normal_run_easy.kvr");
    const ReplayOutcome plain =
        PlayReplayFile(std::string(KV_REPLAYS_DIR) + "/normal_run_easy.kvr");
    EXPECT_EQ(watched.outcome.stages, plain.stages);
    EXPECT_EQ(watched.outcome.finalScore, plain.finalScore);
}

TEST(ScoreChart, ThinningKeepsEndsPeaksAndDrops) {
    // A long climb with a sharp peak and a continue's halving in the middle.
    std::vector<ScoreChart::Point> points;
    int32_t score = 0;
    for (int32_t f = 0; f < 200000; f += 7) {
        score += 100;
        if (f == 70000) score += 500000; // the peak
        if (f == 70007) score /= 2;      // the drop right after it
        points.push_back({f, score});
    }
    for (size_t limit : {size_t{800}, size_t{64}, size_t{9}}) {
        SCOPED_TRACE(limit);
        const auto thin = board::ThinChart(points, limit);
        EXPECT_LE(thin.size(), limit);
        EXPECT_EQ(thin.front().frame, points.front().frame);
        EXPECT_EQ(thin.back().frame, points.back().frame);
        EXPECT_EQ(thin.back().score, points.back().score);
        bool peak = false, drop = false;
        for (size_t i = 0; i < thin.size(); ++i) {
            if (i) {
                EXPECT_LT(thin[i - 1].frame, thin[i].frame);
            }
            peak = peak || thin[i].frame == 70000;
            drop = drop || (i && thin[i].score < thin[i - 1].score);
        }
        EXPECT_TRUE(peak);
        EXPECT_TRUE(drop);
    }
    EXPECT_EQ(board::ThinChart(points, points.size()).size(), points.size());
}

TEST(ScoreChart, JsonRoundTripAndDamagedText) {
    ScoreChart c;
    c.points = {{0, 0}, {10, 500}, {4000, 123456789}};
    c.stageStarts = {0, 2000};
    c.hits = {15, 3999};
    const ScoreChart back = board::ChartFromJson(board::ChartToJson(c));
    ASSERT_EQ(back.points.size(), c.points.size());
    for (size_t i = 0; i < c.points.size(); ++i) {
        EXPECT_EQ(back.points[i].frame, c.points[i].frame);
        EXPECT_EQ(back.points[i].score, c.points[i].score);
    }
    EXPECT_EQ(back.stageStarts, c.stageStarts);
    EXPECT_EQ(back.hits, c.hits);
    for (const char* damaged : {"", "{", "[]", "{\"points\":[[1]],\"stage_starts\":[],\"hits\":[]}",
                                "{\"points\":[],\"stage_starts\":\"x\",\"hits\":[]}",
                                "{\"points\":[[1,99999999999]],\"stage_starts\":[],\"hits\":[]}"}) {
        SCOPED_TRACE(damaged);
        const ScoreChart d = board::ChartFromJson(damaged);
        EXPECT_TRUE(d.points.empty() && d.stageStarts.empty() && d.hits.empty());
    }
}

} // namespace
