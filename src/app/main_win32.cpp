// The window program on Windows: the window with all its parts, its creation handler, and the
// message loop until the window closes. A failure before the loop runs is shown in the error
// box, captioned with the application title. A database file named on the command line (a .vnh
// file opened from Explorer) is loaded once the window shows.

// shellapi.h builds on what windows.h declares.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/win32/Wide.h"
#include "ui/Tfrm_Space.h"
#include "ui/win32/MessagePump.h"
#include "ui/win32/SpaceWindow.h"

namespace {

// The file named by the first argument, as a full path; none without one.
std::optional<std::string> FileArgument() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr)
        return std::nullopt;
    std::optional<std::string> file;
    if (count > 1) {
        std::error_code ignored; // a name that cannot be made whole is loaded as given
        std::filesystem::path path = std::filesystem::absolute(arguments[1], ignored);
        file = platform::win32::Narrow(path.empty() ? arguments[1] : path.native());
    }
    LocalFree(arguments);
    return file;
}

int Run(HINSTANCE instance, int showCommand) {
    win32ui::TSpaceWindow window(instance);
    window.SetOnClosed([] { PostQuitMessage(0); });
    win32ui::InstallMessagePump(window);
    window.Create();
    window.Show(showCommand);
    if (const std::optional<std::string> file = FileArgument())
        window.Form().LoadFile(*file);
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
