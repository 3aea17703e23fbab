#include "cli/WalkWatch.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <string>

#include "platform/Platform.h"
#include "report/ProgressText.h"

namespace cli {

namespace {

// The walk that Ctrl+C stops. A lock-free atomic may be touched from a signal handler.
std::atomic<database::WalkProgress*> interrupted{nullptr};
static_assert(std::atomic<database::WalkProgress*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void StopTheWalk(int) {
    if (database::WalkProgress* progress = interrupted.load())
        progress->cancel.store(true);
}

// A person reads a line five times a second; more would only cost the terminal.
constexpr auto kShowEvery = std::chrono::milliseconds(200);

} // namespace

WalkWatch::WalkWatch(database::WalkProgress& progress, std::FILE* terminal, std::uint64_t expected)
    : progress_(progress), terminal_(terminal), expected_(expected) {
    interrupted.store(&progress_);
    previousInterrupt_ = std::signal(SIGINT, StopTheWalk);
    // A job started to ignore Ctrl+C (in the background, under nohup) keeps ignoring it.
    if (previousInterrupt_ == SIG_IGN)
        std::signal(SIGINT, SIG_IGN);
    if (terminal_ != nullptr)
        platform::SetMessageHandler([this] { Show(); });
}

WalkWatch::~WalkWatch() {
    if (terminal_ != nullptr) {
        platform::SetMessageHandler({});
        if (lineShown_) // the line goes, so what follows starts on a clean line
            std::fputs("\r\033[K", terminal_);
    }
    std::signal(SIGINT, previousInterrupt_ == SIG_ERR ? SIG_DFL : previousInterrupt_);
    interrupted.store(nullptr);
}

void WalkWatch::Show() {
    const auto now = std::chrono::steady_clock::now();
    if (lineShown_ && now - shown_ < kShowEvery)
        return;
    shown_ = now;
    lineShown_ = true;
    const std::string line =
        "\r\033[Kwalking: " + report::WalkProgressText(progress_.folders, expected_);
    std::fputs(line.c_str(), terminal_);
    std::fflush(terminal_);
}

} // namespace cli
