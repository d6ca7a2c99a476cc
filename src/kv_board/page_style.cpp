/*
 * Builds the board's style sheet as one text. A fixed CSS template carries three marks, and each
 * is filled once: `@LOGO@` and `@DIGITS@` get the base64 PNG strings written at build time, and
 * `@DIGIT_POSITIONS@` gets ten generated rules that pick each digit's cell out of the strip. The
 * result is made anew on each call, and StaticFile keeps the first one it gets.
 */
#include "kv_board/page_pictures.h"

#include <cstdio>

namespace board {

namespace {

// The game's colours: black space, the navy and light blue of its menus, the gold of its
// highlights, the red of a hit. Digits are the game's own 24-pixel cells, drawn at 16 pixels in
// tables and at 24 on the replay's page, sharp.
const char kStyle[] = R"(:root{--bg:#000;--panel:#0d1030;--navy:#1a1f52;--blue:#7399f2;
--cyan:#8ce6ff;--gold:#ffd940;--red:#ff5a4a;--text:#dfe6ff;--dim:#8b93b8}
*{box-sizing:border-box}
html{background:var(--bg);color:var(--text);font:16px/1.45 system-ui,sans-serif}
body{margin:0 auto;max-width:960px;padding:0 12px 24px;
background-image:radial-gradient(1px 1px at 20px 30px,#fff,transparent),
radial-gradient(1px 1px at 140px 90px,#9cf,transparent),
radial-gradient(1px 1px at 260px 160px,#fff,transparent);background-size:300px 200px}
header{text-align:center;padding-top:8px}
.logo{display:block;margin:0 auto;width:100%;max-width:640px;aspect-ratio:4/1;
background:url(data:image/png;base64,@LOGO@) center/contain no-repeat;image-rendering:pixelated}
.tagline{margin:0 0 12px;color:var(--cyan);letter-spacing:.08em;font-size:.85rem}
h1,h2{color:var(--gold);font-weight:700;letter-spacing:.04em;margin:.6em 0 .3em}
h1{font-size:1.6rem}h2{font-size:1.2rem}
a{color:var(--cyan)}a:visited{color:#b7a8ff}
nav.boards{display:flex;flex-wrap:wrap;gap:4px 12px;margin:8px 0}
nav.boards ul{display:flex;flex-wrap:wrap;gap:4px;list-style:none;margin:0;padding:0}
nav.boards a{display:block;padding:3px 8px;border:1px solid var(--navy);border-radius:3px;
text-decoration:none;font-size:.8rem;background:var(--panel)}
nav.boards a[aria-current]{background:var(--navy);color:var(--gold);border-color:var(--blue)}
table.board{width:100%;border-collapse:collapse;background:var(--panel);
border:1px solid var(--navy);margin:8px 0}
.board th{color:var(--blue);text-align:left;font-weight:600;font-size:.85rem;
border-bottom:2px solid var(--navy);padding:6px}
.board td{padding:5px 6px;border-bottom:1px solid var(--navy);vertical-align:middle}
.board tbody tr:nth-child(1) .rank{filter:drop-shadow(0 0 3px var(--gold))}
.board td.name{max-width:12em;overflow-wrap:anywhere}
.num{display:inline-flex;white-space:nowrap;vertical-align:middle;font-variant-numeric:tabular-nums}
.num.big{font-size:2rem;font-weight:700;color:var(--gold)}
.board td.score,.board td.added,.board td.split{text-align:right}
nav.site{display:flex;gap:10px;flex-wrap:wrap;font-size:.9rem}
nav.pages .numbers{display:flex;gap:6px;flex-wrap:wrap}
form.find{display:flex;gap:8px;align-items:end;flex-wrap:wrap;margin:8px 0}
.num i{display:inline-block;width:16px;height:16px;overflow:hidden;color:transparent;
font-style:normal;font-size:12px;line-height:16px;
background:url(data:image/png;base64,@DIGITS@) 0 0/160px 16px no-repeat;image-rendering:pixelated}
.num.big i{width:24px;height:24px;background-size:240px 24px;line-height:24px}
@DIGIT_POSITIONS@
.final{margin:0 0 8px}
.facts{display:grid;grid-template-columns:max-content 1fr;gap:2px 12px;margin:8px 0}
.facts dt{color:var(--blue)}.facts dd{margin:0;overflow-wrap:anywhere}
code,pre{font-family:ui-monospace,monospace;font-size:.85rem}
pre{background:var(--panel);border:1px solid var(--navy);padding:8px;overflow-x:auto}
figure.chart{margin:12px 0;background:var(--panel);border:1px solid var(--navy);padding:6px}
figure.chart svg{display:block;width:100%;height:auto}
figcaption{color:var(--dim);font-size:.85rem;margin-top:4px}
#score-chart .grid{stroke:var(--navy);stroke-width:1}
#score-chart .axis{fill:var(--dim);font-size:12px}
#score-chart .score{fill:none;stroke:var(--gold);stroke-width:2}
#score-chart .stage-start line{stroke:var(--blue);stroke-dasharray:4 3}
#score-chart .stage-start text{fill:var(--blue);font-size:11px}
#score-chart .hit{fill:none;stroke:var(--red);stroke-width:2}
form{display:grid;gap:10px;background:var(--panel);border:1px solid var(--navy);padding:12px}
label{display:grid;gap:4px;color:var(--blue);font-size:.9rem}
input{font:inherit;color:var(--text);background:#000;border:1px solid var(--blue);padding:6px}
button,.button{font:inherit;font-weight:700;color:#000;background:var(--gold);border:0;
padding:8px 16px;border-radius:3px;text-decoration:none;display:inline-block;cursor:pointer}
a.button:visited{color:#000}
.note,.empty,footer{color:var(--dim);font-size:.85rem}
nav.pages{display:flex;gap:16px;justify-content:center;margin:8px 0}
.error{color:var(--red)}
footer{margin-top:24px;border-top:1px solid var(--navy);padding-top:8px}
@media (max-width:600px){
 .board .date,.board .hash{display:none}
 .board td,.board th{padding:4px 3px;font-size:.85rem}
 .num i{width:12px;height:12px;background-size:120px 12px;line-height:12px}
 .num.big i{width:20px;height:20px;background-size:200px 20px}
 h1{font-size:1.3rem}
}
)";

// Only the first place where `mark` stands is replaced, and text without the mark comes back
// unchanged. Each mark stands exactly once in kStyle, so one replacement fills it. The text is
// taken by value so the replacement works on the caller's copy.
std::string Replace(std::string text, const std::string& mark, const std::string& with) {
    const size_t at = text.find(mark);
    return at == std::string::npos ? text : text.replace(at, mark.size(), with);
}

} // namespace

// A percentage background position lines up that share of the picture with the same share of the
// box. With ten cells in the strip, digit d sits at d/9 of the way along. Take digit 3 drawn at 16
// px: 33.3333% of (160 − 16) is 48 px, which is 3 × 16. The same rule gives 36 px at 12 px cells,
// where the strip is 120 px wide. This is why the media query only has to change the strip's size.
std::string BoardStyleSheet() {
    // Each digit's cell, as a share of the strip so that every drawn size takes the same rule.
    std::string positions;
    for (int d = 0; d < 10; ++d) {
        char rule[64];
        // With %.4f, the longest rule, ".num i.d9{background-position-x:100.0000%}" plus its
        // newline, stays well inside the 64 bytes.
        std::snprintf(rule, sizeof rule, ".num i.d%d{background-position-x:%.4f%%}\n", d,
                      d * 100.0 / 9);
        positions += rule;
    }
    // The three marks are distinct and none of them occurs in the inserted pictures or rules, so
    // the order of the replacements does not change the result.
    std::string css = Replace(kStyle, "@LOGO@", kLogoPng);
    css = Replace(css, "@DIGITS@", kDigitsPng);
    return Replace(css, "@DIGIT_POSITIONS@", positions);
}

} // namespace board
