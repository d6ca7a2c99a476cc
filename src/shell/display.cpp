#include "display.h"

#include "audio/sound_service.h"
#include "base/errors.h"
#include "base/shell_flags.h"
#include "persist/files.h"
#include "platform/graphics.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "render/sheets.h"
#include "shell/assets.h"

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

void DisplaySetup() {
    try {
        PrintProgress("DirectX Initializeing ...");
        DTInit(FullScreen ? kDisplayFullScreen : kDisplayWindowed, MainWindowHandle());
        DTSetMemoryMode(MemoryMode);
        std::vector<SheetFile> now;
        for (const SheetFile& f : kSheetFiles)
            if (SheetReadNow(f.id)) now.push_back(f);
        CreateSheets(std::move(now));
        if (SoundEffectsBuild) {
            STInit(MainWindowHandle(), 0);
            for (int32_t slot = 1; slot <= 6; ++slot)
                STReadFile(slot, AssetPath(kSoundEffectFiles[static_cast<size_t>(slot - 1)]), 2);
            for (int32_t slot = 1; slot <= 6; ++slot)
                STSetVolume(slot, 92);
            PrintProgress("OK");
        }
    } catch (const std::exception& e) {
        const KvError error =
            dynamic_cast<const KvError*>(&e) ? dynamic_cast<const KvError&>(e) : AsKvError(e);
        ShowErrorBox("KV", std::string("DirectXの初期化に失敗しました。") + kCrLf +
                               ErrorDetailNumberFirst(error.Description(), error.Number()));
        throw LoadingAborted{};
    }
}
