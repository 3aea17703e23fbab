// How fast the real Qt window shows the map of a change of a million folders: the subtree
// totals of the drive's root, and the layout and painting of the map, offscreen. Three changes:
// two generated bases of a drive a day apart (about 1% of the folders changed), the same bases
// with every folder changed, and one folder holding a million changed folders.
// Usage: map-bench [FOLDERS]   (offscreen unless QT_QPA_PLATFORM says otherwise)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Before Qt's headers: the generator names a parameter `emit`, which Qt makes a keyword.
// clang-format off
#include "Rng.h"
#include "SyntheticBase.h"
// clang-format on

#include <QApplication>
#include <QElapsedTimer>

#include "platform/Places.h"
#include "ui/qt/SpaceWindow.h"

namespace fs = std::filesystem;

namespace {

double Milliseconds(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// A database file line by line, as the window writes them.
class DatabaseWriter {
public:
    explicit DatabaseWriter(const fs::path& file) : out_(file, std::ios::binary) {
        out_ << "Time=12/13/26 10:00:00\r\n";
    }
    void Put(const std::string& path, std::int64_t size) { out_ << path << '=' << size << "\r\n"; }

private:
    std::ofstream out_;
};

enum class Shape { DayApart, AllChanged, OneFolder };

// Writes the baseline of drive c beside the program and the current base to `current`.
void WriteBases(Shape shape, std::size_t folders, const fs::path& baseline,
                const fs::path& current) {
    DatabaseWriter before(baseline), after(current);
    Rng change(7);
    if (shape == Shape::OneFolder) {
        for (std::size_t i = 0; i < folders; ++i) {
            const std::string path = "c:\\big\\folder" + std::to_string(i);
            before.Put(path, 1000);
            after.Put(path, 1000 + static_cast<std::int64_t>(change.Below(1 << 20)) + 1);
        }
        before.Put("c:\\big", 0);
        after.Put("c:\\big", 0);
        before.Put("c:", 0);
        after.Put("c:", 0);
        return;
    }
    synthetic::Mutation mutation(2);
    auto put = [&](const std::string& path, std::int64_t size) {
        before.Put(path, size);
        if (shape == Shape::AllChanged) {
            const auto delta = static_cast<std::int64_t>(change.Below(1 << 20)) - (1 << 19);
            after.Put(path, size + (delta == 0 ? 1 : delta));
        } else {
            mutation.Apply(path, size,
                           [&](const std::string& p, std::int64_t s) { after.Put(p, s); });
        }
    };
    synthetic::BaselineStream<decltype(put)>(1, folders, 8, put).Run();
}

void Measure(const char* name, Shape shape, std::size_t folders) {
    const fs::path program = fs::temp_directory_path() / "varnhold-map-bench";
    fs::remove_all(program);
    fs::create_directories(program / "default");
    fs::create_directories(program / "drives");
    fs::create_directory_symlink(program, program / "drives" / "c");
    const fs::path current = program / "current.vnh";
    WriteBases(shape, folders, program / "default" / "c.vnh", current);

    TFormServices services;
    services.places = platform::PortablePlaces(program.string() + "/");
    TSpaceWindow window(std::move(services));
    window.Create();
    window.resize(1600, 900);
    window.show();
    window.Form().LoadFile(current.string());
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    window.Form().ListView_ShowMap(true);
    const double totals = Milliseconds(clock);
    clock.restart();
    window.MapView->repaint();
    const double painted = Milliseconds(clock);
    clock.restart();
    window.resize(1200, 800); // another size: laid out anew
    QApplication::processEvents();
    window.MapView->repaint();
    const double again = Milliseconds(clock);
    const TChangeMap& map = window.Form().Map();
    const std::size_t rootTiles = map.Tiles().size(), rootDrawn = map.Drawn().size();
    // Into the largest folder, as a double click on its tile.
    double inside = 0;
    if (!map.Drawn().empty()) {
        const treemap::Pixels& largest = map.Drawn().front().pixels;
        clock.restart();
        window.Form().Map_DoubleClick((largest.left + largest.right) / 2,
                                      (largest.top + largest.bottom) / 2);
        window.MapView->repaint();
        inside = Milliseconds(clock);
    }
    const int rows = window.Model().rowCount();
    std::printf("%-26s %d changed folders; the drive's root: %zu tiles (%zu drawn), subtree "
                "totals %.1f ms, layout and paint %.1f ms (%.1f ms at another size); into the "
                "largest: %zu tiles (%zu drawn) in %.1f ms\n",
                name, rows > 3 ? rows - 3 : 0, rootTiles, rootDrawn, totals, painted, again,
                map.Tiles().size(), map.Drawn().size(), inside);
    fs::remove_all(program);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::size_t folders = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    QApplication app(argc, argv);
    Measure("a day apart (1% changed)", Shape::DayApart, folders);
    Measure("every folder changed", Shape::AllChanged, folders);
    Measure("one folder of them all", Shape::OneFolder, folders);
    return 0;
}
