#pragma once
// The game's 640 x 480 picture (0x00RRGGBB) enlarged by a whole multiple with sharp pixels, into
// the encoder's frame: yuv420p (BT.709, limited range), bgr0 or gbrp.
#include <cstdint>

struct AVFrame;

namespace kvvideo {

void PutPicture(const uint32_t* pixels, int width, int height, int scale, AVFrame* frame);

} // namespace kvvideo
