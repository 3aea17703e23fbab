#pragma once
// The core calls platform::ProcessMessages() once per folder or line. A window lets its pending
// events run from there, but not on every call: a pass at most once per interval keeps the window
// live without slowing the loop down.

#include <chrono>
#include <functional>
#include <utility>

namespace form {

inline constexpr std::chrono::milliseconds kMessagePassInterval{20};

// A message handler that runs `pass` only when `interval` has gone by since the last pass ended.
[[nodiscard]] inline std::function<void()> Throttled(std::chrono::milliseconds interval,
                                                     std::function<void()> pass) {
    using Clock = std::chrono::steady_clock;
    return [interval, pass = std::move(pass), last = Clock::now()]() mutable {
        if (Clock::now() - last < interval)
            return;
        pass();
        last = Clock::now();
    };
}

} // namespace form
