#pragma once
// The calls into the page (bridge.js). Each asks the page's scripts (KvPage) only when they are
// there: without them the picture, the sound and the storage simply go nowhere.
#include <cstdint>

extern "C" {
// Hands the page a 640 x 480 picture, rows top first, a 0x00RRGGBB word a pixel (in memory, as
// the module lies in little-endian order: blue, green, red, then a byte not read). The page takes
// it at once (the game draws its next picture there); it shows at the display's next refresh.
void kv_web_present(const uint32_t* xrgb);
// Gives the page the processor for `milliseconds` (0: to its next turn). The game's loops wait
// here; the build makes this the one call that suspends the program.
void kv_web_sleep(uint32_t milliseconds);
// Milliseconds on the page's clock (performance.now).
double kv_web_now();
// The game's message in the page.
void kv_web_error_box(const char* title, const char* text);
// The sound calls of the page.
void kv_web_effect_load(int32_t slot, const uint8_t* bytes, uint32_t size);
void kv_web_effect_volume(int32_t slot, int32_t volume);
// The player's volumes of display.ini (0..100 each), as the game's reader took them.
void kv_web_sound_volumes(int32_t music, int32_t effects);
void kv_web_effect_play(int32_t slot, uint32_t fromMs);
void kv_web_music_prepare(const char* path);
void kv_web_music_play(const char* path, int32_t loop, uint32_t seekMs);
void kv_web_music_seek(uint32_t ms);
void kv_web_music_stop();
void kv_web_music_fade_out(int32_t ms);
// The first pad: x, y (0..65535) and the button word filled in, 1 for a pad of the standard
// layout (its buttons in the game's default numbering), 2 for another device (its buttons in its
// own order, the page's `standard: false`), 0 without a pad.
int32_t kv_web_pad_read(uint32_t* xyButtons);
// The data the page fetches after the title (the flights' pictures): 0 while it is still coming,
// 1 once it is in the program's folder, -1 when it could not be had. Asked while the game waits
// for it, which the page may show.
int32_t kv_web_data_ready();
// The display's refreshes a second as the page measured them; 0 when it cannot tell yet.
int32_t kv_web_refresh_rate();
}
