#include "render/stars.h"

#include "play/math.h"
#include "render/blit.h"
#include "render/sheets.h"

void DrawStars() {
    if (StarCount <= 0) return;
    for (const Star& s : Stars)
        if (s.InUse) Blit(RoundEven(s.X - 8), RoundEven(s.Y - 8), 16, 16, kSheetTitle, 444, 304);
}
