#include "ui/win32/MessagePump.h"

#include "platform/Platform.h"

namespace win32ui {
namespace {

void Dispatch(TSpaceWindow& window, MSG& message) {
    if (window.PreTranslate(message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

} // namespace

void DispatchPending(TSpaceWindow& window) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        Dispatch(window, message);
    }
}

int RunMessageLoop(TSpaceWindow& window) {
    MSG message{};
    BOOL got = FALSE;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0)
        Dispatch(window, message);
    return got == 0 ? static_cast<int>(message.wParam) : 1;
}

// The pump is called once per folder or line, millions of times in a row: the tick count (a few
// milliseconds of resolution, below the interval) costs next to nothing on every call.
void InstallMessagePump(TSpaceWindow& window, std::chrono::milliseconds interval) {
    const auto wait = static_cast<ULONGLONG>(interval.count());
    platform::SetMessageHandler([&window, wait, last = GetTickCount64()]() mutable {
        if (GetTickCount64() - last < wait)
            return;
        DispatchPending(window);
        last = GetTickCount64();
    });
}

void RemoveMessagePump() {
    platform::SetMessageHandler({});
}

} // namespace win32ui
