#pragma once
// Opens the display, turns the loaded images into numbered sprite sheets and prepares the six
// sound-effect slots. Reports its own failure and then throws LoadingAborted.

// The sheets whose pictures the graphics load left for later (LoadLaterSheets) are made then.
void DisplaySetup();
