#pragma once
#include <string>

// A directory look-up for a normal file: hidden files (names starting with ".") are not seen.
bool DirectoryLookup(const std::string& path);
// Prints a progress line in the main window and repaints it.
void PrintProgress(const std::string& line);
