#pragma once
// The player's choices of how the play looks, kept by the platform beside the game's files (the
// real platform in display.ini; the headless one in memory, defaults at every reset).

// The replay theatre's bar over a playback: false (hidden) unless the player asked for it.
bool ReplayBarChosen();
// Remembers the bar's choice for the next playback and the next run.
void KeepReplayBarChoice(bool shown);
// The HUD's development counters (random seed, fps, frame count): true (shown) unless the player
// chose a plainer picture.
bool HudCountersChosen();
