#include "shell/sprite_sheets.h"

#include "base/bitmap.h"
#include "base/shell_flags.h"
#include "platform/graphics.h"
#include "render/sheets.h"

#include <algorithm>
#include <utility>
#include <vector>

void CreateSheets(std::vector<SheetFile> sheets) {
    std::sort(sheets.begin(), sheets.end(),
              [](const SheetFile& a, const SheetFile& b) { return a.id < b.id; });
    for (const SheetFile& f : sheets) {
        // Without the mirror the sheet takes the picture's pixels rather than a copy of them;
        // the mirror draws from the pictures, and keeps them.
        if (DebugMirror) {
            const Bitmap& image = SheetImage(f.id);
            DTCreateSprite(f.id, &image, image.width, image.height);
        } else {
            Bitmap image = TakeSheetImage(f.id);
            const int32_t width = image.width, height = image.height;
            DTCreateSprite(f.id, std::move(image), width, height);
        }
    }
    for (const SheetFile& f : sheets)
        if (f.id <= 42) DTSetColorKey(f.id, 0);
    if (!DebugMirror) ReleaseSheetImages();
}
