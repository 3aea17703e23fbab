// How fast the real window shows a report of a million rows and scrolls through it: the time to
// hand the rows over and paint, to jump to the end, and per page of scrolling.
// Usage: rows-bench [ROWS]   (offscreen unless QT_QPA_PLATFORM says otherwise)

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include "ui/qt/SpaceWindow.h"

namespace {
double Milliseconds(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int count = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    QApplication app(argc, argv);
    TSpaceWindow window;
    window.show();
    QApplication::processEvents();

    std::vector<TListRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        rows.push_back(
            {"c:\\users\\ann\\projects\\folder" + std::to_string(i), "+" + std::to_string(i)});

    QElapsedTimer clock;
    clock.start();
    window.Parts().AppendRows(std::move(rows));
    QApplication::processEvents();
    const double shown = Milliseconds(clock);

    clock.restart();
    window.ListView->scrollToBottom();
    QApplication::processEvents();
    const double toEnd = Milliseconds(clock);

    constexpr int kPages = 200;
    QScrollBar* bar = window.ListView->verticalScrollBar();
    clock.restart();
    for (int page = 0; page < kPages; ++page) {
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        window.ListView->viewport()->repaint();
    }
    const double perPage = Milliseconds(clock) / kPages;

    std::printf("%d rows: shown in %.1f ms, end reached in %.1f ms, %.2f ms per page scrolled\n",
                count, shown, toEnd, perPage);
    return 0;
}
