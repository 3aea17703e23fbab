#pragma once
// The window's message loop, and the pass through pending messages that the core's long loops
// make through platform::ProcessMessages(), both offering keys to the window's short-cuts first.

#include <chrono>

#include "ui/win32/SpaceWindow.h"

namespace win32ui {

inline constexpr std::chrono::milliseconds kPumpInterval{20};

// Runs the messages already waiting, then returns. A quit message met here is posted again, so
// that the main loop still sees it.
void DispatchPending(TSpaceWindow& window);
// Runs messages until the program is told to quit; returns the quit message's exit code.
int RunMessageLoop(TSpaceWindow& window);

// Makes platform::ProcessMessages() run DispatchPending at most once per `interval`, so that the
// window repaints and takes input during long work without slowing it down.
void InstallMessagePump(TSpaceWindow& window, std::chrono::milliseconds interval = kPumpInterval);
void RemoveMessagePump();

} // namespace win32ui
