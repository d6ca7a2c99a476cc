/*
 * Draws each star in use as the title sheet's star cell, with its corner eight pixels up and left
 * of the star's point, and draws nothing when the count is zero or below.
 */
#include "render/stars.h"

#include "records/math.h"
#include "render/blit.h"
#include "render/sheet_cells.h"
#include "render/sheets.h"

void DrawStars() {
    if (StarCount <= 0) return;
    for (const Star& s : Stars)
        if (s.InUse) BlitCell(RoundEven(s.X - 8), RoundEven(s.Y - 8), kSheetTitle, cell::kStar);
}
