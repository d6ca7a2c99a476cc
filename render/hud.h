#pragma once
// The head-up display of the play and the launch pad.

void DrawHud();
