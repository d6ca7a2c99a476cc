#include "fixture.h"

#include "audio/sound_service.h"
#include "base/shell_flags.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "render/sheets.h"
#include "shell/main_program.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

namespace {
// While armed, any allocation of at least this many bytes fails as if memory had run out.
std::atomic<size_t> gFailFrom{0};
} // namespace

void* operator new(size_t size) {
    const size_t from = gFailFrom.load();
    if (from != 0 && size >= from) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
// The nothrow forms too (std::stable_sort's buffer takes one), so that every allocation of the
// test program is paired with the free above.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    const size_t from = gFailFrom.load();
    if (from != 0 && size >= from) return nullptr;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

class LoadingErrorsTest : public GameTest {
  protected:
    void TearDown() override {
        gFailFrom = 0;
        GameTest::TearDown();
    }
};

TEST_F(LoadingErrorsTest, OutOfMemoryInALoadingStepGetsThatStepsMessage) {
    WriteAssets();
    // One picture big enough that reading it is the only allocation the trap catches.
    WriteBytes(dir_ / kSheetFiles[3].path, MakeBmp(1024, 512, 0x202020));
    gFailFrom = 1 << 20;
    headless::HoldKey(VK_F12, 0, 0xFFFFFFFF);
    EXPECT_EQ(Main(false), 1);
    gFailFrom = 0;
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text,
              "画像ファイル読み込み中にエラーが発生しました。\r\n\r\nエラー内容 : Out of "
              "memory\r\nエラー番号 : 7");
    // A loading step's failure ends the program without the shutdown's saves.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "config.dat"));
}

TEST_F(LoadingErrorsTest, ShutdownReachesEverySaveWhenMemoryRunsOut) {
    WriteAssets();
    // Quit from the first title frame with small allocations failing from then on: the score
    // table's record (64 bytes) and even its error message cannot be made, the settings' can.
    headless::OnUpdate([](int64_t) {
        QuitRequested = -1;
        gFailFrom = 64;
    });
    EXPECT_EQ(Main(false), 0);
    gFailFrom = 0;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "highscore.dat"));
    EXPECT_EQ(ReadBytes(dir_ / "config.dat").size(), 6u);
    EXPECT_FALSE(headless::DisplayOpen()); // and on to the end
}
