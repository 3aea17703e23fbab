// How long the window's event loop goes unanswered during long work: a timer ticks every few
// milliseconds on the window's thread while the work runs there with the window's message pump
// installed, and the gaps between its ticks are the delays a user would feel.
//
// Usage: event-loop-bench TREE [THREADS]               a walk of TREE
//        event-loop-bench --bases BASELINE CURRENT     what Load does: read both files, compare
//                                                      them, hand the rows to the real window
// The second form also prints the peak memory of the process, both bases and the rows held.

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "database/TDataBase.h"
#include "report/Report.h"
#include "ui/qt/MessagePump.h"
#include "ui/qt/SpaceWindow.h"

namespace {

constexpr int kTickMilliseconds = 2;

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[at];
}

double Seconds(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// Runs `work` on the event loop's thread while a precise timer ticks, then prints the gaps.
void MeasureGaps(QCoreApplication& app, const std::function<void()>& work) {
    std::vector<double> gaps;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back(static_cast<double>(now - lastTick) / 1e6);
        lastTick = now;
    });
    QTimer::singleShot(0, [&] {
        ticker.start(kTickMilliseconds);
        clock.start();
        work();
        ticker.stop();
        app.quit();
    });
    app.exec();
    std::printf("%zu ticks of %d ms; event loop delay: median %.1f ms, 99th percentile %.1f ms, "
                "longest %.1f ms\n",
                gaps.size(), kTickMilliseconds, Percentile(gaps, 0.5), Percentile(gaps, 0.99),
                Percentile(gaps, 1.0));
}

int Walk(int argc, char** argv) {
    const std::string tree = argv[1];
    TDataBase::ScanOptions options;
    if (argc > 2)
        options.threads = static_cast<unsigned>(std::atoi(argv[2]));
    QCoreApplication app(argc, argv);
    qtwindow::InstallMessagePump();
    MeasureGaps(app, [&] {
        QElapsedTimer clock;
        clock.start();
        const auto base = TDataBase::CreateScan("c:", tree, options);
        std::printf("walk of %zu folders with %u threads: %.2f s\n", base->size(),
                    options.threads, Seconds(clock));
    });
    return 0;
}

// The rows as the window shows them.
std::vector<TListRow> ListRows(std::vector<report::Row> rows) {
    std::vector<TListRow> list;
    list.reserve(rows.size());
    for (report::Row& row : rows)
        list.push_back({std::move(row.caption), row.change ? report::ChangeText(*row.change) : ""});
    return list;
}

int Bases(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSpaceWindow window;
    window.show();
    QApplication::processEvents();
    qtwindow::InstallMessagePump();
    std::unique_ptr<TDataBase> baseline, current;
    MeasureGaps(app, [&] {
        QElapsedTimer clock;
        clock.start();
        baseline = TDataBase::CreateLoad(argv[2]);
        std::printf("load of %zu folders: %.2f s\n", baseline->size(), Seconds(clock));
        clock.restart();
        current = TDataBase::CreateLoad(argv[3]);
        std::printf("load of %zu folders: %.2f s\n", current->size(), Seconds(clock));
        clock.restart();
        std::vector<TListRow> rows = ListRows(report::CompareBases(*baseline, *current));
        std::printf("comparison into %zu rows: %.2f s\n", rows.size(), Seconds(clock));
        clock.restart();
        window.Parts().AppendRows(std::move(rows));
        std::printf("rows handed to the window: %.2f s\n", Seconds(clock));
    });
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.0f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--bases")
        return Bases(argc, argv);
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: event-loop-bench TREE [THREADS]\n"
                             "       event-loop-bench --bases BASELINE CURRENT\n");
        return 2;
    }
    return Walk(argc, argv);
}
