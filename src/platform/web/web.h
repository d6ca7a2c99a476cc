#pragma once
// What the browser's program and page set on the platform beside the interface of platform/: the
// keys the page forwards, the picture's switches and the folders of the module's file system.
#include <cstdint>
#include <string>

namespace kvweb {

// The program's folder in the module: the data the page loaded, read-only for the game.
constexpr const char* kProgramFolder = "/kv/";

// A key of the page (KeyboardEvent.code as its USB usage number, as controls.ini names keys)
// went down or up.
void Key(int32_t usage, bool down);
// Every key up (the page lost the focus: the keys released meanwhile never reach it).
void ReleaseKeys();
// The HUD's counters: hidden in the browser until the page's switch shows them.
void SetHudCounters(bool shown);
// Called at each of the game's waits, on the game's own stack (a call from the page while the
// game waits may not use the game's state at length): what the program does between frames.
void SetTurnHook(void (*hook)());
// How the data the page loads after the title stands: 0 still coming, 1 written into the program's
// folder, -1 failed (what is missing stays missing).
int32_t LaterDataState();
// The usage number of a KeyboardEvent.code ("KeyZ", "ArrowUp", "Enter"); 0 when unknown.
int32_t UsageOfCode(const std::string& code);

} // namespace kvweb
