#include "render/hit_box.h"

#include "base/view_options.h"
#include "platform/graphics.h"
#include "player/ship.h"
#include "records/math.h"
#include "records/play_state.h"

namespace {
// Windows colour values (0x00BBGGRR).
constexpr int32_t kBlack = 0x000000;
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kMagenta = 0xFF00FF;
} // namespace

HitPixel ShipHitPixel() {
    return {RoundEven(PlayerShip.X), RoundEven(PlayerShip.Y)};
}

void DrawShipHitBox() {
    if (!ShipHitBoxShown || PicturesUnseen || Stage <= 0 || !PlayerShip.Present) return;
    const int32_t dc = DTGetDC(0);
    if (!dc) return;
    const HitPixel p = ShipHitPixel();
    // A dark ring and a bright one around the pixel keep it readable over any bullet colour.
    DCRectangle(dc, p.x - 3, p.y - 3, p.x + 4, p.y + 4, 1, kBlack);
    DCRectangle(dc, p.x - 2, p.y - 2, p.x + 3, p.y + 3, 1, kWhite);
    DCRectangle(dc, p.x - 1, p.y - 1, p.x + 2, p.y + 2, 1, kBlack);
    DCRectangle(dc, p.x, p.y, p.x + 1, p.y + 1, 1, kMagenta);
    DTReleaseDC(0, dc);
}
