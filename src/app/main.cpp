// The window program: the application with its title, the window, its creation handler, and the
// event loop until the window closes.

#include <clocale>

#include <QApplication>

#include "ui/Tfrm_Space.h"
#include "ui/qt/MessagePump.h"
#include "ui/qt/SpaceWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Time texts follow the user's locale; Qt sets it too, this keeps it independent of that.
    std::setlocale(LC_ALL, "");
    QApplication::setApplicationName(form::kApplicationTitle);
    QApplication::setApplicationVersion(VARNHOLD_VERSION);
    QGuiApplication::setDesktopFileName(QStringLiteral("varnhold"));
    QApplication::setWindowIcon(qtwindow::ProgramIcon());

    qtwindow::InstallMessagePump();
    int status = 0;
    {
        TSpaceWindow window;
        window.Create();
        window.show();
        status = QApplication::exec();
    }
    qtwindow::RemoveMessagePump();
    return status;
}
