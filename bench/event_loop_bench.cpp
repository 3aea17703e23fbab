// How long the window's event loop goes unanswered while a drive is walked: a timer ticks every
// few milliseconds on the window's thread during a real walk of a tree, and the gaps between its
// ticks are the delays a user would feel. Usage: event-loop-bench TREE [THREADS]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "database/TDataBase.h"
#include "ui/qt/MessagePump.h"

namespace {

constexpr int kTickMilliseconds = 2;

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[at];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: event-loop-bench TREE [THREADS]\n");
        return 2;
    }
    const std::string tree = argv[1];
    TDataBase::ScanOptions options;
    if (argc > 2)
        options.threads = static_cast<unsigned>(std::atoi(argv[2]));
    QCoreApplication app(argc, argv);
    qtwindow::InstallMessagePump();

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

    std::size_t folders = 0;
    double seconds = 0;
    QTimer::singleShot(0, [&] {
        ticker.start(kTickMilliseconds);
        clock.start();
        const auto base = TDataBase::CreateScan("c:", tree, options);
        seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        folders = base->size();
        ticker.stop();
        app.quit();
    });
    app.exec();

    std::printf("walk of %zu folders with %u threads: %.2f s, %zu ticks of %d ms\n", folders,
                options.threads, seconds, gaps.size(), kTickMilliseconds);
    std::printf("event loop delay: median %.1f ms, 99th percentile %.1f ms, longest %.1f ms\n",
                Percentile(gaps, 0.5), Percentile(gaps, 0.99), Percentile(gaps, 1.0));
    return 0;
}
