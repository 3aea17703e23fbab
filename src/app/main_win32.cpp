// The window program on Windows: the window with all its parts, its creation handler, and the
// message loop until the window closes. A failure before the loop runs is shown in the error
// box, captioned with the application title.

#include <exception>
#include <string>

#include "platform/win32/Wide.h"
#include "ui/Tfrm_Space.h"
#include "ui/win32/MessagePump.h"
#include "ui/win32/SpaceWindow.h"

namespace {

int Run(HINSTANCE instance, int showCommand) {
    win32ui::TSpaceWindow window(instance);
    window.SetOnClosed([] { PostQuitMessage(0); });
    win32ui::InstallMessagePump(window);
    window.Create();
    window.Show(showCommand);
    const int status = win32ui::RunMessageLoop(window);
    win32ui::RemoveMessagePump();
    return status;
}

void ShowStartFailure(const std::string& message) {
    MessageBoxW(nullptr, platform::win32::Widen(form::ErrorText(message)).c_str(),
                platform::win32::Widen(form::kApplicationTitle).c_str(), MB_OK | MB_ICONERROR);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int showCommand) {
    try {
        return Run(instance, showCommand);
    } catch (const std::exception& failure) {
        ShowStartFailure(failure.what());
    } catch (...) {
        ShowStartFailure("Unknown failure");
    }
    return 1;
}
