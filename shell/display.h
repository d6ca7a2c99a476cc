#pragma once
// Opens the display, turns the loaded images into numbered sprite sheets and prepares the six
// sound-effect slots. Reports its own failure and then throws LoadingAborted.
void DisplaySetup();
