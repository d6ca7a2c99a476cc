#pragma once
#include <string>

// A directory look-up for a normal file: hidden files (names starting with ".") are not seen.
bool DirectoryLookup(const std::string& path);
// Prints a progress line in the main window and repaints it.
void PrintProgress(const std::string& line);

// Sets ProgramFolder, ExecutableFolder and InstalledDataFolder from the running program's folder
// (the rule is in base/game_folders.h).
void ChooseFolders();
// The path of an asset ("image/title.bmp"): in the program's folder when it is there, otherwise
// in the installed data folder when it is there; otherwise the program's folder's path, which the
// missing-file messages name.
std::string AssetPath(const std::string& relative);
// Makes the folder that is to hold `path` when it is missing (the per-user folder on first
// need). Throws error 76 naming the folder when it cannot be made.
void MakeFolderFor(const std::string& path);
