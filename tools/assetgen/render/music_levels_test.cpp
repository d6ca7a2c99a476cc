// The twelve pieces as the game plays them, composed afresh: each keeps its length, which the
// game's timing depends on, and lies in the one loudness window with its peaks clear of full
// scale through the game's own synthesizer settings.
#include "audio/audio.h"
#include "render/loudness.h"
#include "render/piece_render.h"

#include "platform/sdl/midi_length.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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

INSTANTIATE_TEST_SUITE_P(Pieces, MusicLevels, testing::ValuesIn(render::kGamePieces),
                         [](const testing::TestParamInfo<render::GamePiece>& info) {
                             const std::string file = info.param.fileName;
                             return file.substr(0, file.find('.'));
                         });

} // namespace
