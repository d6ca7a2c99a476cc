/*
 * The practice views' toggles act on a key's press through KeyWentDown, with each key's last state
 * kept in viewKeys. The input display toggles only in playback, and it is drawn only while the
 * theatre's bar shows and a stage has begun.
 */
#include "screens/practice_views.h"

#include "base/view_options.h"
#include "records/input.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "render/hit_box.h"
#include "render/input_display.h"

bool InputDisplayShown = true;
bool (*PlaybackBarShown)() = nullptr;

namespace {

struct ViewKeys {
    bool hitBox = false, inputs = false;
};
ViewKeys viewKeys;

} // namespace

bool KeyWentDown(bool now, bool& was) {
    const bool pressed = now && !was;
    was = now;
    return pressed;
}

bool ReadPracticeViewKeys() {
    // With input unseen the keys are not read, and their last states stay as they were.
    if (InputUnseen) return false;
    bool changed = false;
    if (KeyWentDown(KeyPressed(kHitBoxKey), viewKeys.hitBox)) {
        ShipHitBoxShown = !ShipHitBoxShown;
        changed = true;
    }
    if (KeyWentDown(KeyPressed(kInputsKey), viewKeys.inputs) && ReplayMode == kReplayPlayback) {
        InputDisplayShown = !InputDisplayShown;
        changed = true;
    }
    return changed;
}

void DrawPracticeViews() {
    ReadPracticeViewKeys();
    if (ReplayMode == kReplayPlayback && InputDisplayShown && PlaybackBarShown &&
        PlaybackBarShown() && Stage > 0)
        DrawInputDisplay(ReplayInputByte(FrameCounter, Stage - 1), kInputDisplayX, kInputDisplayY);
    DrawShipHitBox();
}
