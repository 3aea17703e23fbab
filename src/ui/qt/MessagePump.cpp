#include "ui/qt/MessagePump.h"

#include <time.h>

#include <QCoreApplication>

#include "platform/Platform.h"

namespace qtwindow {

namespace {
// The pump is called once per line of a file, millions of times in a row: the coarse clock
// (a few milliseconds of resolution, well below the interval) costs a fraction of the precise
// one on every call.
std::chrono::nanoseconds CoarseNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}
} // namespace

void InstallMessagePump(std::chrono::milliseconds interval) {
    platform::SetMessageHandler([interval, last = CoarseNow()]() mutable {
        if (CoarseNow() - last < interval)
            return;
        QCoreApplication::processEvents();
        last = CoarseNow();
    });
}

void RemoveMessagePump() {
    platform::SetMessageHandler({});
}

} // namespace qtwindow
