#include "ui/qt/MessagePump.h"

#include <QCoreApplication>

#include "platform/Platform.h"

namespace qtwindow {

void InstallMessagePump(std::chrono::milliseconds interval) {
    using Clock = std::chrono::steady_clock;
    platform::SetMessageHandler([interval, last = Clock::now()]() mutable {
        const Clock::time_point now = Clock::now();
        if (now - last < interval)
            return;
        QCoreApplication::processEvents();
        last = Clock::now();
    });
}

void RemoveMessagePump() {
    platform::SetMessageHandler({});
}

} // namespace qtwindow
