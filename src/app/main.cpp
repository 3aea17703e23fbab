// The window program: the application with its title, the window, its creation handler, and the
// event loop until the window closes.

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <QApplication>

#include "ui/Tfrm_Space.h"
#include "ui/qt/MessagePump.h"
#include "ui/qt/SpaceWindow.h"

namespace {

constexpr const char* kUsageText =
    "usage: varnhold [--help | --version | DATABASE-FILE]\n"
    "\n"
    "Shows which folders of a drive grew or shrank since the drive's baseline; with a\n"
    "database file, what changed in it since the baseline, as Load database does.\n"
    "Without a display, varnhold-cli does the same job (varnhold-cli --help).\n";

constexpr const char* kNoDisplayHint = "varnhold-cli does the same job without a display.\n";

// Answers --help and --version before any display is needed; -1 when the window should start.
int AnswerWithoutWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsageText, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (argument == "--version") {
            std::fputs("varnhold " VARNHOLD_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    return -1;
}

bool Unset(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr || *value == '\0';
}

// Qt ends the process with an abort when it finds no display to connect to; a user who started
// the window from a terminal without one deserves a sentence and the status 1 instead.
void FailWithoutDisplay(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    std::fprintf(stderr, "varnhold: cannot show the window: %s\n%s", qPrintable(message),
                 kNoDisplayHint);
    std::fflush(stderr);
    ::_exit(1);
}

int RunWindow(const std::optional<std::string>& file) {
    qtwindow::InstallMessagePump();
    int status = 0;
    {
        TSpaceWindow window;
        window.Create();
        window.show();
        if (file)
            window.Form().LoadFile(*file);
        status = QApplication::exec();
    }
    qtwindow::RemoveMessagePump();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (const int status = AnswerWithoutWindow(argc, argv); status >= 0)
        return status;
    if (Unset("QT_QPA_PLATFORM") && Unset("DISPLAY") && Unset("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "varnhold: no display to show the window on (DISPLAY and "
                     "WAYLAND_DISPLAY are not set)\n%s",
                     kNoDisplayHint);
        return 1;
    }
    const QtMessageHandler previous = qInstallMessageHandler(FailWithoutDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    // Qt took the arguments it knows; what is left is one database file, or not ours.
    const char* unknown = argc > 2 ? argv[2] : argc == 2 && argv[1][0] == '-' ? argv[1] : nullptr;
    if (unknown != nullptr) {
        std::fprintf(stderr, "varnhold: unknown argument: %s\n%s", unknown, kUsageText);
        return 2;
    }
    std::optional<std::string> file;
    if (argc == 2) {
        std::error_code ignored; // a name that cannot be made whole is loaded as given
        const std::filesystem::path path = std::filesystem::absolute(argv[1], ignored);
        file = path.empty() ? std::string(argv[1]) : path.string();
    }
    // Time texts follow the user's locale; Qt sets it too, this keeps it independent of that.
    std::setlocale(LC_ALL, "");
    QApplication::setApplicationName(form::kApplicationTitle);
    QApplication::setApplicationVersion(VARNHOLD_VERSION);
    QGuiApplication::setDesktopFileName(QStringLiteral("varnhold"));
    QApplication::setWindowIcon(qtwindow::ProgramIcon());
    return RunWindow(file);
}
