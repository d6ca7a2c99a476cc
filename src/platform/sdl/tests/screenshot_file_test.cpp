#include "screenshot_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(ScreenshotFileTest, PicturesFolderFromTheEnvironmentOrTheDesktopsUserDirs) {
    const std::string dirs =
        "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    const struct {
        const char* environment;
        std::string userDirs;
        std::string home;
        std::string folder;
    } cases[] = {
        {"/env/pics", dirs, "/home/p", "/env/pics"},
        {nullptr, dirs, "/home/p", "/home/p/Bilder"},
        {"", dirs, "/home/p/", "/home/p/Bilder"},
        {nullptr, "XDG_PICTURES_DIR=\"/data/shots\"\n", "/home/p", "/data/shots"},
        {nullptr, "XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/p", ""}, // switched off
        {nullptr, "XDG_PICTURES_DIR=\"relative\"\n", "/home/p", ""},
        {nullptr, "XDG_PICTURES_DIR=$HOME/unquoted\n", "/home/p", ""},
        {nullptr, "", "/home/p", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userDirs);
        EXPECT_EQ(kvsdl::PicturesFolderFrom(c.environment, c.userDirs, c.home), c.folder);
    }
}

TEST(ScreenshotFileTest, NameAndFolderWithItsFallback) {
    // 2026-12-13 16:09:43 UTC; the name is in local time, so the test fixes the zone.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(kvsdl::ScreenshotName(1797178183, 7), "kv-20261213-160943-007.png");

    const fs::path dir = fs::temp_directory_path() / ("kv_shot_test_" + std::to_string(getpid()));
    fs::create_directories(dir / "pictures");
    const std::string player = (dir / "player").string();
    EXPECT_EQ(kvsdl::ScreenshotFolder((dir / "pictures").c_str(), player),
              (dir / "pictures" / "korvanth").string() + "/");
    EXPECT_TRUE(fs::is_directory(dir / "pictures" / "korvanth"));
    // A file where the folder should be, a relative path, none: the player's folder.
    std::FILE* f = std::fopen((dir / "file").c_str(), "w");
    std::fclose(f);
    const std::string file = (dir / "file").string(); // outlives the loop's list
    for (const char* pictures : {file.c_str(), "relative", static_cast<const char*>(nullptr)})
        EXPECT_EQ(kvsdl::ScreenshotFolder(pictures, player), player + "/screenshots/");
    EXPECT_TRUE(fs::is_directory(dir / "player" / "screenshots"));

    // The PNG is written once and never over another file.
    const std::vector<uint32_t> pixels(4 * 3, 0x00ff8000);
    const std::string png = (dir / "shot.png").string();
    std::string error;
    EXPECT_TRUE(kvsdl::WritePng(png, pixels.data(), 4, 3, &error)) << error;
    EXPECT_GT(fs::file_size(png), 8u);
    EXPECT_FALSE(kvsdl::WritePng(png, pixels.data(), 4, 3, &error));
    EXPECT_NE(error.find("exists"), std::string::npos) << error;
    EXPECT_FALSE(kvsdl::WritePng((dir / "none" / "x.png").string(), pixels.data(), 4, 3, &error));
    fs::remove_all(dir);
}

// Runs PicturesFolder() in a child with a memory cap and a time limit; its exit status says whether
// it ended in time with `expected`.
bool PicturesFolderEndsWith(const std::string& expected) {
    const pid_t child = ::fork();
    if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer reserves far more address space than this for its shadow; there the
        // time limit alone stands.
        const rlimit memory{512u << 20, 512u << 20};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        ::alarm(10);
        ::_exit(kvsdl::PicturesFolder() == expected ? 0 : 1);
    }
    int status = 0;
    for (int waited = 0; waited < 100; ++waited) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
}

// The desktop's file is read as a text file: a FIFO or a device in its place gives no pictures
// folder at once instead of a wait forever or memory without bound.
TEST(ScreenshotFileTest, UserDirsThatIsNoFileGivesNoPicturesFolderAtOnce) {
    const fs::path dir = fs::temp_directory_path() / ("kv_user_dirs_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::unsetenv("XDG_PICTURES_DIR");
    ::setenv("HOME", "/home/p", 1);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    const fs::path dirs = dir / "user-dirs.dirs";
    {
        std::FILE* f = std::fopen(dirs.c_str(), "w");
        std::fputs("XDG_PICTURES_DIR=\"$HOME/Shots\"\n", f);
        std::fclose(f);
    }
    EXPECT_TRUE(PicturesFolderEndsWith("/home/p/Shots"));
    fs::remove(dirs);
    ASSERT_EQ(::mkfifo(dirs.c_str(), 0600), 0);
    EXPECT_TRUE(PicturesFolderEndsWith("")) << "a FIFO";
    fs::remove(dirs);
    fs::create_symlink("/dev/zero", dirs);
    EXPECT_TRUE(PicturesFolderEndsWith("")) << "/dev/zero";
    fs::remove_all(dir);
}

} // namespace
