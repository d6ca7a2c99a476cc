#pragma once
// The screen saver is held off only while the game asks it to be and a pad or joystick is
// actually connected: a player steering with a pad touches no key for minutes, while without a
// device the desktop keeps its own say. Devices come and go while the game runs.
namespace kvsdl {

// The game's wish (its SetScreenSaverActive).
void AskScreenSaverActive(bool active);
// Applies the wish to the devices connected now: on its change, when the display starts and
// when a device is plugged in or pulled out.
void ApplyScreenSaver();
// True while the screen saver is held off.
bool ScreenSaverHeldOff();

} // namespace kvsdl
