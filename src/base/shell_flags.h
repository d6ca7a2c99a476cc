#pragma once
// The shell's global flags: display mode, start-up choices, quitting, the program's folder.
#include <cstdint>
#include <string>

extern int16_t ReleaseMode;     // -1 in release mode, 0 in development mode
extern int16_t DevelopmentMode; // -1 when the program runs as its development build
extern int16_t FullScreen;
extern int16_t DebugMirror;
extern int32_t MemoryMode;
extern int16_t JoystickPresent;
extern uint32_t TimerPeriodMin;
extern int16_t QuitRequested;
// The folders of the game's files, each ending in "/", chosen by ChooseFolders (persist/files.h).
// ProgramFolder holds the player's files (config.dat, highscore.dat, display.ini, the replays):
// the program's own folder, or the per-user folder for an installed program or a read-only one.
extern std::string ProgramFolder;
// The program's own folder, where the pictures, music and sounds are looked for first.
extern std::string ExecutableFolder;
// The installed shared data folder, looked in next; "" when the program is not installed.
extern std::string InstalledDataFolder;
extern float PlayfieldWidth;
extern float PlayfieldHeight;

// False in the build without sound effects (kv_nt); set by the program's entry point.
extern bool SoundEffectsBuild;
