// hud_reader: reads the score and the frame count off a screenshot of a play frame, with the
// game's own digit and font sheets as the templates, whatever their artwork.
//
//   hud_reader SCREEN.ppm NUMBER.ppm FONT.ppm ORIGIN_X ORIGIN_Y
// prints "score N frames F" (a value that cannot be read prints as -1).
//
// Glyphs are 24 pixels wide and laid 16 apart, so each one is compared where the next cannot
// cover it (its first 16 columns), and in whole for the last.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const {
        return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3];
    }
};

bool ReadPpm(const char* path, Picture& p) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic >> p.w >> p.h >> maxValue) || magic != "P6" || maxValue != 255 || p.w <= 0 ||
        p.h <= 0)
        return false;
    in.get();
    p.rgb.resize(static_cast<size_t>(p.w) * static_cast<size_t>(p.h) * 3);
    return static_cast<bool>(
        in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size())));
}

bool Key(const unsigned char* c) {
    return c[0] == 0 && c[1] == 0 && c[2] == 0;
}

// Evidence that the glyph at (gx, gy) of the sheet is drawn at (x, y) of the screen: matching
// visible pixels less mismatching ones, over its first `columns` columns.
int Evidence(const Picture& screen, const Picture& sheet, int gx, int gy, int x, int y, int columns,
             int& visible) {
    int score = 0;
    visible = 0;
    for (int v = 0; v < 24; ++v)
        for (int u = 0; u < columns; ++u) {
            const unsigned char* g = sheet.At(gx + u, gy + v);
            if (Key(g)) continue;
            ++visible;
            if (x + u < 0 || y + v < 0 || x + u >= screen.w || y + v >= screen.h) continue;
            const unsigned char* s = screen.At(x + u, y + v);
            const int d = std::abs(g[0] - s[0]) + std::abs(g[1] - s[1]) + std::abs(g[2] - s[2]);
            score += d <= 24 ? 1 : -1;
        }
    return score;
}

// Reads a left-aligned whole number whose digit d has its cell at (cellX(d), cellY(d)).
template <class CellX, class CellY>
long ReadNumber(const Picture& screen, const Picture& sheet, int x, int y, CellX cellX,
                CellY cellY) {
    long value = -1;
    for (int i = 0; i < 10; ++i) {
        int best = -1, bestScore = 0;
        for (int d = 0; d <= 9; ++d) {
            int visible = 0;
            // Compared whole first: the last glyph of the number is covered by nothing.
            int score = Evidence(screen, sheet, cellX(d), cellY(d), x + 16 * i, y, 24, visible);
            if (visible == 0 || score < visible * 8 / 10) {
                score = Evidence(screen, sheet, cellX(d), cellY(d), x + 16 * i, y, 16, visible);
                if (visible == 0 || score < visible * 8 / 10) continue;
            }
            if (score > bestScore) {
                best = d;
                bestScore = score;
            }
        }
        if (best < 0) break;
        value = (value < 0 ? 0 : value * 10) + best;
    }
    return value;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s SCREEN.ppm NUMBER.ppm FONT.ppm ORIGIN_X ORIGIN_Y\n",
                     argv[0]);
        return 2;
    }
    Picture screen, digits, font;
    if (!ReadPpm(argv[1], screen) || !ReadPpm(argv[2], digits) || !ReadPpm(argv[3], font)) {
        std::fprintf(stderr, "hud_reader: cannot read the pictures\n");
        return 2;
    }
    const int ox = std::atoi(argv[4]), oy = std::atoi(argv[5]);
    // The score: number sheet cells 24 * d along the top row, at (10, 5).
    const long score = ReadNumber(
        screen, digits, ox + 10, oy + 5, [](int d) { return 24 * d; }, [](int) { return 0; });
    // The frame count: font cells of '0'..'9' (characters 16..25 from the space), at (5, 450).
    const long frames = ReadNumber(
        screen, font, ox + 5, oy + 450, [](int d) { return 24 * ((16 + d) % 10); },
        [](int d) { return 24 * ((16 + d) / 10); });
    std::printf("score %ld frames %ld\n", score, frames);
    return score >= 0 && frames >= 0 ? 0 : 1;
}
