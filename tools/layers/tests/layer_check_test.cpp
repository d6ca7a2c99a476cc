// The layer check against the real tree, and against copies of it with one fault put in: each
// fault must be named, with the file, the line and the rule it breaks.
#include "layer_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

struct Checked {
    std::vector<std::string> problems;
    layers::Result result;
};

Checked CheckTree(const fs::path& root, const std::string& tableText) {
    Checked c;
    const layers::Table table = layers::ParseTable(tableText, c.problems);
    c.result = layers::Check(root, table);
    c.problems.insert(c.problems.end(), c.result.problems.begin(), c.result.problems.end());
    return c;
}

std::string AllOf(const std::vector<std::string>& problems) {
    std::string all;
    for (const std::string& p : problems)
        all += p + "\n";
    return all;
}

class LayerCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("kv_layers_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // The layers' folders of the real tree and its table, copied.
    void CopyRealTree() {
        const fs::path source(KV_SOURCE_DIR);
        table_ = ReadText(source / "cmake" / "layers.txt");
        std::vector<std::string> ignored;
        for (const layers::Layer& layer : layers::ParseTable(table_, ignored).layers)
            for (const std::string& folder : layer.folders) {
                fs::create_directories((root_ / folder).parent_path());
                fs::copy(source / folder, root_ / folder,
                         fs::copy_options::recursive | fs::copy_options::skip_existing);
            }
    }

    // Puts `line` at the top of `file` (below its first line, so a header keeps #pragma once).
    void AddLine(const std::string& file, const std::string& line) {
        std::string text = ReadText(root_ / file);
        ASSERT_FALSE(text.empty()) << file;
        const size_t end = text.find('\n') + 1;
        text.insert(end, line + "\n");
        WriteText(root_ / file, text);
    }

    fs::path root_;
    std::string table_;
};

TEST_F(LayerCheck, TheRealTreeKeepsItsLayers) {
    const std::string table = ReadText(fs::path(KV_SOURCE_DIR) / "cmake" / "layers.txt");
    const Checked c = CheckTree(KV_SOURCE_DIR, table);
    EXPECT_TRUE(c.problems.empty()) << AllOf(c.problems);
    // The game, the platform and the programs were all read, and their includes followed.
    EXPECT_GT(c.result.files, 200);
    EXPECT_GT(c.result.includes, 500);
}

TEST_F(LayerCheck, AFaultPutIntoTheTreeIsNamed) {
    struct Case {
        const char* file;
        const char* line;
        const char* problem;
    };
    const Case cases[] = {
        {"src/enemies/enemy.cpp", "#include \"screens/play_screen.h\"",
         "src/enemies/enemy.cpp:2: includes src/screens/play_screen.h of layer screens, which is "
         "not "
         "below layer enemies"},
        // Sideways: the records and the sounds stand side by side, neither below the other.
        {"src/records/math.cpp", "#include \"audio/sound_service.h\"",
         "src/records/math.cpp:2: includes src/audio/sound_service.h of layer audio, which is not "
         "below "
         "layer records"},
        // The platform links base/ only: no header of the game.
        {"src/platform/sdl/graphics.cpp", "#include \"render/sprites.h\"",
         "includes src/render/sprites.h of layer render, which is not below layer sdl"},
        {"src/base/errors.h", "#include \"platform/graphics.h\"",
         "includes src/platform/graphics.h of layer platform, which is not below layer base"},
        // The game includes no SDL service, however it names the header.
        {"src/stages/game_over.cpp", "#include \"window.h\"",
         "includes src/platform/sdl/window.h of layer sdl, which is not below layer stages"},
        {"src/render/hud.cpp", "#include \"../../tests/fixture.h\"",
         "includes tests/fixture.h, which is in no layer"},
        {"src/enemies/enemy_types.h", "#include \"enemies/enemy.h\"",
         "circle of includes: src/enemies/enemy.h -> src/enemies/enemy_types.h -> "
         "src/enemies/enemy.h"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        fs::remove_all(root_);
        CopyRealTree();
        if (std::string(k.line).find("tests/") != std::string::npos)
            WriteText(root_ / "tests" / "fixture.h", "#pragma once\n");
        AddLine(k.file, k.line);
        const Checked c = CheckTree(root_, table_);
        ASSERT_EQ(c.problems.size(), 1u) << AllOf(c.problems);
        EXPECT_NE(c.problems[0].find(k.problem), std::string::npos) << c.problems[0];
    }
}

// A small tree of two layers: includes resolve beside the file first, as the compiler's do, and
// tests folders may include anything.
TEST_F(LayerCheck, IncludesResolveAsTheCompilerFindsThemAndTestsAreFree) {
    WriteText(root_ / "lo" / "x.h", "#pragma once\n");
    WriteText(root_ / "lo" / "a.cpp", "#include \"x.h\"\n#include <vector>\n#include \"gone.h\"\n");
    WriteText(root_ / "hi" / "x.h", "#pragma once\n#include \"lo/x.h\"\n");
    WriteText(root_ / "hi" / "b.cpp", "#include \"x.h\"\n  #  include \"lo/x.h\"\n");
    WriteText(root_ / "lo" / "tests" / "t.cpp", "#include \"hi/x.h\"\n");
    const std::string table = "lo: lo\nhi: hi uses lo\n";
    Checked c = CheckTree(root_, table);
    EXPECT_TRUE(c.problems.empty()) << AllOf(c.problems);
    EXPECT_EQ(c.result.files, 4);    // the tests folder is not read
    EXPECT_EQ(c.result.includes, 4); // <vector> and the missing header are not the tree's

    WriteText(root_ / "lo" / "a.cpp", "#include \"hi/x.h\"\n");
    c = CheckTree(root_, table);
    ASSERT_EQ(c.problems.size(), 1u) << AllOf(c.problems);
    EXPECT_EQ(c.problems[0],
              "lo/a.cpp:1: includes hi/x.h of layer hi, which is not below layer lo");
}

// Files of one layer use each other one way: a file and its header count as one, and a circle
// through a .cpp file is named though no header includes itself.
TEST_F(LayerCheck, FilesOfALayerUseEachOtherOneWay) {
    WriteText(root_ / "lo" / "a.h", "#pragma once\n");
    WriteText(root_ / "lo" / "a.cpp", "#include \"a.h\"\n#include \"b.h\"\n");
    WriteText(root_ / "lo" / "b.h", "#pragma once\n");
    WriteText(root_ / "lo" / "b.cpp", "#include \"b.h\"\n");
    WriteText(root_ / "hi" / "c.cpp", "#include \"lo/a.h\"\n");
    const std::string table = "lo: lo\nhi: hi uses lo\n";
    Checked c = CheckTree(root_, table);
    EXPECT_TRUE(c.problems.empty()) << AllOf(c.problems);

    WriteText(root_ / "lo" / "b.cpp", "#include \"b.h\"\n#include \"a.h\"\n");
    c = CheckTree(root_, table);
    ASSERT_EQ(c.problems.size(), 1u) << AllOf(c.problems);
    EXPECT_EQ(c.problems[0], "circle of files: lo/a -> lo/b -> lo/a");
}

TEST_F(LayerCheck, AWrongTableIsNamed) {
    WriteText(root_ / "a" / "a.h", "#pragma once\n");
    WriteText(root_ / "b" / "b.h", "#pragma once\n");
    WriteText(root_ / "c" / "c.h", "#pragma once\n");
    struct Case {
        const char* table;
        const char* problem;
    };
    const Case cases[] = {
        {"a: a uses c\nb: b uses a\nc: c uses b\n", "circle of layers: a -> c -> b -> a"},
        {"a: a uses nobody\n", "layer a uses nobody, which the table does not name"},
        {"a: a\nb: b d\n", "layer b: no folder d"},
        {"a: a\na: b\n", "layer a is named twice"},
        {"a a uses b\n", "layer table line 1: expected `NAME: FOLDER... [uses LAYER...]`"},
        {"a:\n", "layer table line 1: layer a has no folder"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.table);
        const Checked c = CheckTree(root_, k.table);
        ASSERT_EQ(c.problems.size(), 1u) << AllOf(c.problems);
        EXPECT_EQ(c.problems[0], k.problem);
    }
}

} // namespace
