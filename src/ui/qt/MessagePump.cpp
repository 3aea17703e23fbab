#include "ui/qt/MessagePump.h"

#include <QCoreApplication>

#include "platform/Platform.h"

namespace qtwindow {

void InstallMessagePump(std::chrono::milliseconds interval) {
    platform::SetMessageHandler(
        form::Throttled(interval, [] { QCoreApplication::processEvents(); }));
}

void RemoveMessagePump() {
    platform::SetMessageHandler({});
}

} // namespace qtwindow
