/*
 * Draws each in-use star as one title-sheet cell centred on its position, and skips the walk when
 * StarCount is not positive.
 */
#include "render/stars.h"

#include "records/math.h"
#include "render/blit.h"
#include "render/sheet_cells.h"
#include "render/sheets.h"

void DrawStars() {
    if (StarCount <= 0) return;
    for (const Star& s : Stars)
        if (s.InUse)
            BlitCell(CentredCorner(s.X, cell::kStar.w), CentredCorner(s.Y, cell::kStar.h),
                     kSheetTitle, cell::kStar);
}
