/*
 * Opens the display in the chosen mode, creates the sprite sheets whose pictures the graphics load
 * read now, and, in builds with sound effects, loads the six effect files into slots 1 to 6 at one
 * volume. Any failure is turned into a KvError, shown with its number first, and ends the start-up
 * with LoadingAborted.
 */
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
#include "shell/sprite_sheets.h"

#include <utility>
#include <vector>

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
