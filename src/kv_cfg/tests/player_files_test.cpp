/*
 * Tests PlayerFiles, which loads, edits and saves the player's controls.ini and display.ini in one
 * folder, and two free helpers, HelpText and ScancodeOfX11Keycode. The fixture gives each test a
 * fresh temporary folder, made in SetUp and removed in TearDown. Most tests follow the same path:
 * Load, change keys, pad buttons or display settings, check Conflicts and ClashingFields, then
 * Save. The saved files are then read back with the game's own kvsdl readers, so what the dialog
 * writes is proven to be what the game reads.
 */
#include "player_files.h"

#include "base/file_io.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace kvcfg {
namespace {

namespace fs = std::filesystem;

// Reads the file's bytes unchanged (binary, so no newline translation); a file that cannot be
// opened yields an empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class PlayerFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep concurrent runs of the binary, and the tests of
        // one run, out of each other's folders.
        dir_ = fs::temp_directory_path() /
               ("kv_cfg_player_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run that ended before its TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(PlayerFilesTest, CapturedKeysAndPadButtonsAreWrittenAndReadBackByTheGame) {
    // The comment, the unknown key and the line without '=' are there to show that Save keeps
    // lines of display.ini it does not manage; "window = 2" is read as windowScale.
    std::ofstream(dir_ / "display.ini") << "# mine\nsoundfont = /x.sf2\nwindow = 2\nodd line\n";
    PlayerFiles files(dir_);
    // No controls.ini exists yet, so Load gives no note and the default controls, such as Start on
    // Return and Keypad Enter.
    ASSERT_TRUE(files.Load().message.empty());
    EXPECT_EQ(files.Display().windowScale, 2);
    EXPECT_EQ(files.KeysText(kvsdl::kStart), "Return, Keypad Enter");

    std::string why;
    // SetKey replaces the action's keys with the one key given, so the text afterwards is just
    // "V".
    ASSERT_TRUE(files.SetKey(kvsdl::kWide, SDL_SCANCODE_V, &why));
    EXPECT_EQ(files.KeysText(kvsdl::kWide), "V");
    files.ClearKeys(kvsdl::kQuit);
    files.SetPadButton(kvsdl::kWide, SDL_CONTROLLER_BUTTON_X);
    // X was just given to wide, so clearing fast-hold's X keeps Conflicts empty for the Save
    // below.
    files.SetPadButton(kvsdl::kFastHold, SDL_CONTROLLER_BUTTON_INVALID); // had X
    // Has no effect, as the check of buttons[kPause] after the read-back shows.
    files.SetPadButton(kvsdl::kPause, SDL_CONTROLLER_BUTTON_Y);          // takes no pad button
    files.Display().musicVolume = 30;
    ASSERT_TRUE(files.Conflicts().empty());
    ASSERT_TRUE(files.Save().ok);

    // The game's reader must find exactly the controls held in memory and report no problems.
    const kvsdl::ControlsRead read = kvsdl::ReadControlsFile((dir_ / "controls.ini").string());
    EXPECT_TRUE(read.problems.empty());
    EXPECT_EQ(read.controls, files.Controls());
    EXPECT_EQ(read.controls.keys[kvsdl::kWide], std::vector<SDL_Scancode>{SDL_SCANCODE_V});
    EXPECT_TRUE(read.controls.keys[kvsdl::kQuit].empty());
    EXPECT_TRUE(read.controls.buttons[kvsdl::kPause].empty());
    const std::string display = ReadText(dir_ / "display.ini");
    EXPECT_NE(display.find("soundfont = /x.sf2\n"), std::string::npos);
    EXPECT_NE(display.find("odd line\n"), std::string::npos);
    EXPECT_EQ(kvsdl::ParseDisplaySettings(display).musicVolume, 30);
}

TEST_F(PlayerFilesTest, ConflictsDevelopmentKeysAndDefaults) {
    PlayerFiles files(dir_);
    ASSERT_TRUE(files.Load().ok);
    std::string why;
    // F9 is refused with a reason naming the development keys, and SDL_SCANCODE_UNKNOWN is refused
    // as well.
    EXPECT_FALSE(files.SetKey(kvsdl::kWide, SDL_SCANCODE_F9, &why));
    EXPECT_NE(why.find("development"), std::string::npos);
    EXPECT_FALSE(files.SetKey(kvsdl::kWide, SDL_SCANCODE_UNKNOWN, &why));
    // By default X belongs to "straight volley, back", so giving it to pause makes exactly one
    // conflict, named by both rows' labels.
    ASSERT_TRUE(files.SetKey(kvsdl::kPause, SDL_SCANCODE_X, &why));
    // Named as the Controls page shows the rows.
    EXPECT_EQ(files.Conflicts(),
              std::vector<std::string>{"X: \"straight volley, back\" and \"pause and resume\""});
    // ClashingFields returns one flag per action for the key fields and one for the pad fields;
    // here only the two key fields are set.
    const std::vector<bool> none(kvsdl::kActionCount, false);
    std::vector<bool> clashing = none;
    clashing[kvsdl::kStraight] = clashing[kvsdl::kPause] = true;
    EXPECT_EQ(files.ClashingFields(), (PlayerFiles::Clashes{clashing, none}));
    // Restoring the defaults removes the conflict and both sets of flags.
    files.RestoreDefaults();
    EXPECT_TRUE(files.Conflicts().empty());
    EXPECT_EQ(files.ClashingFields(), (PlayerFiles::Clashes{none, none}));
    EXPECT_EQ(files.Controls(), kvsdl::DefaultControls());
}

// Only the field that holds the shared key or button turns red: a key clash leaves both rows' pad
// fields alone (quit on Z shares nothing with the pad buttons of "wide" and "quit"), and the other
// way round.
TEST_F(PlayerFilesTest, OnlyTheFieldHoldingTheSharedKeyOrButtonIsRed) {
    // Each case gives one action a key or a pad button already held by `other`, and says which
    // field kind should clash.
    struct Case {
        const char* what;
        int action;
        SDL_Scancode key; // UNKNOWN: the pad button is set instead
        SDL_GameControllerButton button;
        int other; // the action it clashes with
        bool padClash;
    };
    const Case cases[] = {
        {"quit on Z", kvsdl::kQuit, SDL_SCANCODE_Z, SDL_CONTROLLER_BUTTON_INVALID, kvsdl::kWide,
         false},
        {"wide2 on pad a", kvsdl::kWide2, SDL_SCANCODE_UNKNOWN, SDL_CONTROLLER_BUTTON_A,
         kvsdl::kWide, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerFiles files(dir_);
        ASSERT_TRUE(files.Load().ok);
        // The pad case can only clash if the other action has a pad button by default.
        ASSERT_FALSE(files.Controls().buttons[static_cast<size_t>(c.other)].empty());
        std::string why;
        // A key of SDL_SCANCODE_UNKNOWN selects the pad-button path.
        if (c.key != SDL_SCANCODE_UNKNOWN)
            ASSERT_TRUE(files.SetKey(c.action, c.key, &why));
        else
            files.SetPadButton(c.action, c.button);
        ASSERT_EQ(files.Conflicts().size(), 1u);
        const PlayerFiles::Clashes clashes = files.ClashingFields();
        std::vector<bool> red(kvsdl::kActionCount, false);
        red[static_cast<size_t>(c.action)] = red[static_cast<size_t>(c.other)] = true;
        const std::vector<bool> none(kvsdl::kActionCount, false);
        // A key clash flags only the key fields of the two actions, and a pad clash only their pad
        // fields.
        EXPECT_EQ(clashes.keys, c.padClash ? none : red);
        EXPECT_EQ(clashes.pad, c.padClash ? red : none);
    }
}

// --help names every display.ini choice the dialog writes (but the theatre's own bar, kept by B).
TEST_F(PlayerFilesTest, HelpNamesEveryChoiceOfTheDisplayPage) {
    // The folder passed in is the prefix of the settings path that the help text names.
    const std::string help = HelpText("/f/");
    kvsdl::DisplaySettings all;
    // With every setting on, the text written into an empty file holds every line the dialog can
    // write.
    all.hitBox = true; // its line is written only when on
    std::istringstream written(kvsdl::UpdateDisplaySettingsText("", all));
    std::string line;
    int keys = 0;
    while (std::getline(written, line)) {
        // The key is the trimmed text before '='; blank lines give an empty key and are skipped.
        const std::string key = kvsdl::TrimSpaces(line.substr(0, line.find('=')));
        if (key.empty() || key == "replay_bar") continue;
        ++keys;
        // The key must be preceded by '(' or a space and followed by ')' or ',', so a key found
        // only inside a longer word does not count.
        EXPECT_TRUE(std::regex_search(help, std::regex("[( ]" + key + "[),]"))) << key;
    }
    // Guards against an empty written text, which would let the loop pass without checking
    // anything.
    EXPECT_GE(keys, 6);
    EXPECT_NE(help.find("HUD counters"), std::string::npos);
    EXPECT_NE(help.find("hit box"), std::string::npos);
    EXPECT_NE(help.find("Settings file: /f/config.dat\n"), std::string::npos);
}

TEST_F(PlayerFilesTest, ADamagedControlsFileIsANoteAndAFailedWriteKeepsTheOldFile) {
    std::ofstream(dir_ / "controls.ini") << "wide = Zed\n";
    PlayerFiles files(dir_);
    const FileResult loaded = files.Load();
    // A damaged controls file is not a failure: Load succeeds with a note, and the defaults are
    // used.
    EXPECT_TRUE(loaded.ok);
    EXPECT_NE(loaded.message.find("line 1: unknown key name 'Zed'"), std::string::npos);
    EXPECT_EQ(files.Controls(), kvsdl::DefaultControls());

    // A full disk in the middle of the write: the old file stays.
    fileio::SaveFailureForTests = {true, fileio::SaveStep::Write, ENOSPC};
    const FileResult saved = files.Save();
    fileio::SaveFailureForTests = {};
    EXPECT_FALSE(saved.ok);
    EXPECT_NE(saved.message.find("controls.ini"), std::string::npos);
    // The old file is left byte for byte as it was.
    EXPECT_EQ(ReadText(dir_ / "controls.ini"), "wide = Zed\n");
}

TEST(ScancodeOfX11KeycodeTest, LinuxKeycodesToTheGamesKeys) {
    // Each pair is an X11 keycode and the scancode expected for it; 0, 7 and 500 have no mapping
    // and must give SDL_SCANCODE_UNKNOWN.
    const std::pair<unsigned, SDL_Scancode> cases[] = {
        {9, SDL_SCANCODE_ESCAPE},
        {10, SDL_SCANCODE_1},
        {19, SDL_SCANCODE_0},
        {24, SDL_SCANCODE_Q},
        {36, SDL_SCANCODE_RETURN},
        {38, SDL_SCANCODE_A},
        {50, SDL_SCANCODE_LSHIFT},
        {52, SDL_SCANCODE_Z},
        {53, SDL_SCANCODE_X},
        {54, SDL_SCANCODE_C},
        {59, SDL_SCANCODE_COMMA},
        {65, SDL_SCANCODE_SPACE},
        {76, SDL_SCANCODE_F10},
        {80, SDL_SCANCODE_KP_8},
        {91, SDL_SCANCODE_KP_PERIOD},
        {95, SDL_SCANCODE_F11},
        {96, SDL_SCANCODE_F12},
        {104, SDL_SCANCODE_KP_ENTER},
        {107, SDL_SCANCODE_PRINTSCREEN},
        {110, SDL_SCANCODE_HOME},
        {111, SDL_SCANCODE_UP},
        {112, SDL_SCANCODE_PAGEUP},
        {116, SDL_SCANCODE_DOWN},
        {0, SDL_SCANCODE_UNKNOWN},
        {7, SDL_SCANCODE_UNKNOWN},
        {500, SDL_SCANCODE_UNKNOWN},
    };
    // Streaming the keycode names the failing case.
    for (const auto& [keycode, scancode] : cases)
        EXPECT_EQ(ScancodeOfX11Keycode(keycode), scancode) << keycode;
}

} // namespace
} // namespace kvcfg
