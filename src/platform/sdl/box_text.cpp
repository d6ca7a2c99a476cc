#include "box_text.h"

#include <algorithm>
#include <vector>

namespace kvsdl {

namespace {

struct Glyph {
    std::string bytes;
    int columns = 1;
};

uint32_t CodePoint(const std::string& s, size_t at, size_t length) {
    const auto b0 = static_cast<unsigned char>(s[at]);
    if (length == 1) return b0;
    uint32_t cp = b0 & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
    return cp;
}

bool Wide(uint32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6);
}

// One line as characters; a byte that starts no valid sequence stands alone.
std::vector<Glyph> Glyphs(const std::string& line) {
    std::vector<Glyph> glyphs;
    for (size_t at = 0; at < line.size();) {
        const auto b = static_cast<unsigned char>(line[at]);
        size_t length = b < 0x80         ? 1
                        : (b >> 5) == 6  ? 2
                        : (b >> 4) == 14 ? 3
                        : (b >> 3) == 30 ? 4
                                         : 1;
        if (at + length > line.size()) length = 1;
        for (size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(line[at + i]) & 0xC0) != 0x80) length = 1;
        Glyph g{line.substr(at, length), 1};
        if (length > 1) g.columns = Wide(CodePoint(line, at, length)) ? 2 : 1;
        glyphs.push_back(std::move(g));
        at += length;
    }
    return glyphs;
}

bool Closing(const Glyph& g) {
    return g.bytes == "。" || g.bytes == "、" || g.bytes == "」" || g.bytes == "）" ||
           g.bytes == ")" || g.bytes == "." || g.bytes == ",";
}

void WrapLine(const std::string& line, int columns, std::string& out) {
    const std::vector<Glyph> glyphs = Glyphs(line);
    size_t start = 0;
    while (start < glyphs.size()) {
        // The glyphs that fit from `start`, at least one.
        size_t end = start;
        int width = 0;
        while (end < glyphs.size() && (end == start || width + glyphs[end].columns <= columns))
            width += glyphs[end++].columns;
        size_t next = end;
        if (end < glyphs.size()) {
            // Prefer the last space or slash in the line, then keep closing marks with the
            // character before them.
            size_t soft = end;
            while (soft > start + 1 && glyphs[soft - 1].bytes != " " &&
                   glyphs[soft - 1].bytes != "/")
                --soft;
            if (soft > start + 1) {
                end = next = soft;
            } else {
                while (end < glyphs.size() && Closing(glyphs[end]))
                    ++end;
                next = end;
            }
        }
        size_t last = end;
        while (last > start + 1 && glyphs[last - 1].bytes == " ")
            --last;
        for (size_t i = start; i < last; ++i)
            out += glyphs[i].bytes;
        while (next < glyphs.size() && glyphs[next].bytes == " ")
            ++next;
        if (next < glyphs.size()) out += '\n';
        start = next;
    }
}

} // namespace

int BoxColumnsForScreen(int screenWidth) {
    // The system places the box over the game's window, which may stand off the screen's centre:
    // keep the box within half the screen, less its frame and margins.
    return std::clamp((screenWidth / 2 - 64) / 8, 40, 100);
}

std::string WrapBoxText(const std::string& text, int columns) {
    std::string out;
    size_t at = 0;
    for (;;) {
        const size_t end = text.find('\n', at);
        WrapLine(text.substr(at, end == std::string::npos ? std::string::npos : end - at),
                 std::max(columns, 1), out);
        if (end == std::string::npos) break;
        out += '\n';
        at = end + 1;
    }
    return out;
}

} // namespace kvsdl
