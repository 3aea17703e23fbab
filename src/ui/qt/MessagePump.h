#pragma once
// Lets the window stay live while the core works through a long loop: the core calls
// platform::ProcessMessages() once per folder or line, and this lets Qt handle pending events,
// at most once per interval so that the loop itself is not slowed down.

#include <chrono>

namespace qtwindow {

inline constexpr std::chrono::milliseconds kPumpInterval{20};

void InstallMessagePump(std::chrono::milliseconds interval = kPumpInterval);
void RemoveMessagePump();

} // namespace qtwindow
