// The twelve pieces as the game plays them, composed afresh: each keeps its length, which the
// game's timing depends on, and lies in the one loudness window with its peaks clear of full
// scale through the game's own synthesizer settings.
#include "audio/audio.h"
#include "render/loudness.h"
#include "render/piece_render.h"

#include "platform/common/midi_length.h"
#include "platform/sdl/music_synth.h"
#include "platform/sdl/soundfont_subset.h"

#include <fluidsynth.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace assetgen;

namespace assetgen::render {
// Test names and failures name the piece.
void PrintTo(const GamePiece& piece, std::ostream* out) {
    *out << piece.fileName;
}
} // namespace assetgen::render

namespace {

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pieces written by the asset generator into a folder of their own.
const fs::path& Composed() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "kv_levels_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        WriteMusic(tmpl);
        std::atexit([] { fs::remove_all(Composed()); });
        return fs::path(tmpl);
    }();
    return dir;
}

// Milliseconds up to the last event, as the game measures them: the title loops on the others,
// and the stage-clear tune's end is when a cleared stage moves on, so replays depend on it.
TEST(MusicLengths, EveryPieceKeepsItsLength) {
    const struct {
        const char* file;
        uint32_t ms;
    } kLengths[] = {
        {"01jdrive.mid", 58181}, {"dayandda.mid", 53333}, {"cheerful.mid", 50526},
        {"deepdyed.mid", 66206}, {"dregsofs.mid", 71111}, {"potentia.mid", 25000},
        {"Battle.mid", 60000},   {"Edge.mid", 45714},     {"2300.mid", 6418},
        {"tk_f01.mid", 43636},   {"mission.mid", 44800},  {"lone.mid", 26666},
    };
    for (const auto& piece : kLengths) {
        SCOPED_TRACE(piece.file);
        const kvsdl::MidiLength length =
            kvsdl::MeasureMidi(ReadAll(Composed() / "mid" / piece.file));
        ASSERT_TRUE(length.valid) << length.problem;
        EXPECT_EQ(length.milliseconds, piece.ms);
    }
}

class MusicLevels : public testing::TestWithParam<render::GamePiece> {};

TEST_P(MusicLevels, LiesInTheLoudnessWindowWithPeaksBelowTheLimit) {
    const std::string soundFont = render::DefaultSoundFont();
    ASSERT_FALSE(soundFont.empty()) << "the General MIDI soundfont (fluid-soundfont-gm) is missing";
    const render::Rendering r = render::RenderPiece(
        ReadAll(Composed() / "mid" / GetParam().fileName), GetParam().play, soundFont);
    // Loudness over one pass; peaks also where the loop restarts under the last notes' tails.
    const loudness::Measure pass = loudness::MeasureStereo(r.stereo.data(), r.passFrames, r.rate);
    const loudness::Measure all =
        loudness::MeasureStereo(r.stereo.data(), r.stereo.size() / 2, r.rate);
    EXPECT_NEAR(pass.integratedLufs, loudness::kTargetLufs, loudness::kWindowLu);
    EXPECT_LE(all.peakDbfs, loudness::kPeakLimitDbfs);
}

// The game reads the soundfont reduced to the sounds its pieces ask for: every piece sounds
// sample for sample as from the whole soundfont (the first ten seconds of each, as the game
// renders them).
TEST(ReducedSoundFont, EveryPieceSoundsSampleForSampleAsFromTheWholeSoundFont) {
    const std::string soundFont = render::DefaultSoundFont();
    ASSERT_FALSE(soundFont.empty()) << "the General MIDI soundfont (fluid-soundfont-gm) is missing";
    std::vector<kvsdl::MidiPreset> all;
    for (const render::GamePiece& piece : render::kGamePieces) {
        const kvsdl::MidiLength length =
            kvsdl::MeasureMidi(ReadAll(Composed() / "mid" / piece.fileName));
        all.insert(all.end(), length.presets.begin(), length.presets.end());
    }
    std::string problem;
    ASSERT_TRUE(kvsdl::ReduceSoundFont(soundFont, all, problem)) << problem;

    // Ten seconds of the piece through a synthesizer with the game's settings; `presets` counts
    // the soundfont's presets.
    auto render = [&](const std::vector<uint8_t>& midi, bool reduced, int& presets) {
        fluid_settings_t* settings = kvsdl::NewMusicSettings(kvsdl::kMusicRate);
        fluid_synth_t* synth = new_fluid_synth(settings);
        if (reduced) kvsdl::AddReducingLoader(synth, settings);
        const int font = fluid_synth_sfload(synth, soundFont.c_str(), 0);
        presets = 0;
        if (fluid_sfont_t* sfont = fluid_synth_get_sfont_by_id(synth, font)) {
            fluid_sfont_iteration_start(sfont);
            while (fluid_sfont_iteration_next(sfont))
                ++presets;
        }
        const kvsdl::MidiLength length = kvsdl::MeasureMidi(midi);
        for (const kvsdl::MidiPreset& p : length.presets)
            fluid_synth_pin_preset(synth, font, p.bank, p.program);
        std::vector<float> out(2 * 10 * kvsdl::kMusicRate);
        {
            kvsdl::PiecePlayer player(synth, kvsdl::kMusicRate);
            player.Start(midi, length.presets, length.milliseconds, true);
            for (size_t at = 0; at < out.size() / 2; at += 1024)
                player.Render(out.data() + 2 * at,
                              static_cast<int>(std::min<size_t>(1024, out.size() / 2 - at)));
        }
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return out;
    };
    for (const render::GamePiece& piece : render::kGamePieces) {
        SCOPED_TRACE(piece.fileName);
        const std::vector<uint8_t> midi = ReadAll(Composed() / "mid" / piece.fileName);
        int wholePresets = 0, reducedPresets = 0;
        const std::vector<float> whole = render(midi, false, wholePresets);
        const std::vector<float> reduced = render(midi, true, reducedPresets);
        EXPECT_LE(reducedPresets, static_cast<int>(all.size()));
        EXPECT_GT(wholePresets, reducedPresets) << "the soundfont was not reduced";
        ASSERT_EQ(whole.size(), reduced.size());
        EXPECT_EQ(std::memcmp(whole.data(), reduced.data(), whole.size() * sizeof(float)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Pieces, MusicLevels, testing::ValuesIn(render::kGamePieces),
                         [](const testing::TestParamInfo<render::GamePiece>& info) {
                             const std::string file = info.param.fileName;
                             return file.substr(0, file.find('.'));
                         });

} // namespace
