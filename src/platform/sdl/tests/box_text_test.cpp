// Long lines of an error box broken to fit the screen, as a table of line breaks.
#include "box_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Splits on every '\n' and keeps the empty pieces between them, so "KV\n\nX" gives the three lines
// "KV", "" and "X". A text with no '\n' gives one line, and a trailing '\n' gives a last empty
// line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (;;) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) return lines;
        at = end + 1;
    }
}

// Each case gives a text, a column budget and the exact lines expected.
TEST(BoxTextTest, LongLinesBreakWhereTheyShould) {
    const struct {
        const char* what;
        std::string text;
        int columns;
        std::vector<std::string> lines;
    } cases[] = {
        {"a short text stands as it is",
         "KV\n\nエラー番号 : 53",
         40,
         {"KV", "", "エラー番号 : 53"}},
        {"at the last space that fits",
         "Path/File access error: the file cannot be read",
         20,
         {"Path/File access", "error: the file", "cannot be read"}},
        {"a path breaks after a slash",
         "File not found: /home/player/korvanth/mid/03boss.mid",
         24,
         {"File not found: /home/", "player/korvanth/mid/", "03boss.mid"}},
        {"a word longer than the line is cut",
         "abcdefghijklmnopqrstuvwxyz",
         10,
         {"abcdefghij", "klmnopqrst", "uvwxyz"}},
        // Each Japanese character takes two columns.
        {"Japanese between characters",
         "ハイスコアを保存中にエラーが発生しました。",
         12,
         {"ハイスコアを", "保存中にエラ", "ーが発生しま", "した。"}},
        {"a closing mark stays with its word",
         "設定を保存中に、エラーが",
         14,
         {"設定を保存中に、", "エラーが"}},
        {"mixed text, spaces dropped at the break",
         "エラー内容 : Path/File access error: replay_w.kvr (not a file)",
         30,
         {"エラー内容 : Path/File access", "error: replay_w.kvr (not a", "file)"}},
        {"a lone byte of no character is kept",
         "ab\xff"
         "cd",
         2,
         {"ab",
          "\xff"
          "c",
          "d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected lines show the wrapped result breaking with '\n' alone, so Lines recovers
        // the same rows a box would show.
        const std::string wrapped = kvsdl::WrapBoxText(c.text, c.columns);
        EXPECT_EQ(Lines(wrapped), c.lines);
    }
}

TEST(BoxTextTest, ThePlayersReasonFitsA1024PixelScreenAndKeepsEveryCharacter) {
    const std::string reason =
        "システムメインループ実行中にエラーが発生しました。\n\nエラー内容 : Path/File access "
        "error: /home/player/games/korvanth/mid/05stage3.mid (not a playable MIDI file: damaged "
        "track 2)\nエラー番号 : 75";
    // At 1024 pixels the box is 56 columns wide.
    const int columns = kvsdl::BoxColumnsForScreen(1024);
    EXPECT_EQ(columns, 56);
    const std::string wrapped = kvsdl::WrapBoxText(reason, columns);
    std::string joined;
    for (const std::string& line : Lines(wrapped)) {
        // At most 56 columns: 28 Japanese characters, or 56 others.
        int width = 0;
        // Width is counted per character by skipping UTF-8 continuation bytes (10xxxxxx). Lead
        // bytes of 0xE0 and above count two columns, and all others count one. For example, エ is
        // E3 82 A8: E3 adds 2, and 82 and A8 add nothing.
        for (size_t i = 0; i < line.size(); ++i) {
            const auto b = static_cast<unsigned char>(line[i]);
            if ((b & 0xC0) != 0x80) width += b >= 0xE0 ? 2 : 1;
        }
        EXPECT_LE(width, columns) << line;
        joined += line;
    }
    // Wrapping adds newlines and may drop spaces at a break. So both texts are compared with every
    // space and newline removed, and equality shows no other character was lost, added or moved.
    std::string unbroken;
    for (char ch : reason)
        if (ch != '\n' && ch != ' ') unbroken += ch;
    std::string rejoined;
    for (char ch : joined)
        if (ch != ' ') rejoined += ch;
    EXPECT_EQ(rejoined, unbroken);
    EXPECT_GT(Lines(wrapped).size(), Lines(reason).size()); // the reason's line was broken
}

// 320 and 640 pixels both give 40 columns, so narrow screens are held at that width.
TEST(BoxTextTest, ColumnsFollowTheScreenWithinLimits) {
    EXPECT_EQ(kvsdl::BoxColumnsForScreen(640), 40);
    EXPECT_EQ(kvsdl::BoxColumnsForScreen(1280), 72);
    EXPECT_EQ(kvsdl::BoxColumnsForScreen(1920), 100);
    EXPECT_EQ(kvsdl::BoxColumnsForScreen(320), 40);
}

} // namespace
