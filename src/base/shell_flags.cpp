/*
 * Defines the shell's global flags with their start-up values, starting in release mode.
 */
#include "shell_flags.h"

int16_t ReleaseMode = -1;
int16_t DevelopmentMode = 0;
int16_t FullScreen = -1;
int16_t DebugMirror = 0;
int32_t MemoryMode = 0;
int16_t JoystickPresent = 0;
uint32_t TimerPeriodMin = 1;
int16_t QuitRequested = 0;
// Empty until ChooseFolders sets them.
std::string ProgramFolder;
std::string ExecutableFolder;
std::string InstalledDataFolder;
float PlayfieldWidth = 640;
float PlayfieldHeight = 480;
bool SoundEffectsBuild = true;
