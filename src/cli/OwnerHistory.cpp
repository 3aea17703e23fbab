/*
 * Reads each owner's bytes from a drive's snapshots and turns them into columns, a growth ranking
 * or a listing. ReadOwners loads each snapshot from `from` on through history::LoadEach and keeps
 * a column only for those whose details report owners read. Each column is a moment and the owner
 * sums; the other snapshots are only counted. FastestOwners builds one series per owner across
 * those columns, filling 0 where the owner had no files, and fits each series' growth. ListOwners
 * prints the columns as JSON or tab-separated text. Column i of `moments` always belongs with
 * column i of `owners`.
 */
#include "cli/OwnerHistory.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "cli/ReportOutput.h"
#include "database/TDataBase.h"
#include "history/Columns.h"
#include "history/Moment.h"
#include "report/OwnerChanges.h"

namespace cli {

OwnerColumns ReadOwners(const history::Store& store,
                        const std::vector<history::Snapshot>& snapshots, std::size_t from,
                        char letter, database::Measure measure, std::FILE* err) {
    OwnerColumns columns;
    history::LoadEach(store, snapshots, from,
                      [&](std::size_t i, const TDataBase& base, const TDataBase*) {
                          // A snapshot without details, or whose walk read no owners, adds to
                          // neither vector, so the two stay the same length.
                          if (base.Details() == nullptr || !base.Details()->OwnersRead()) {
                              ++columns.withoutOwners;
                              return;
                          }
                          columns.moments.push_back(snapshots[i].header.moment);
                          columns.owners.push_back(report::DriveOwners(base, measure));
                      });
    const std::string drive(1, letter);
    if (columns.moments.empty())
        throw std::runtime_error("no snapshot of drive " + drive +
                                 " keeps owners: walks keep them (scan, check, the window's "
                                 "Check; on Windows a walk of the companion with --owners), "
                                 "imported database files do not");
    // The plural is chosen from the count: 1 gives "1 snapshot ... keeps", 2 gives "2 snapshots
    // ... keep".
    if (columns.withoutOwners > 0)
        std::fprintf(err,
                     "varnhold-cli: %zu snapshot%s of drive %s keep%s no owners (imported "
                     "database files, or walks that did not read them); left out\n",
                     columns.withoutOwners, columns.withoutOwners == 1 ? "" : "s", drive.c_str(),
                     columns.withoutOwners == 1 ? "s" : "");
    return columns;
}

std::vector<OwnerGrowth> FastestOwners(const OwnerColumns& columns, std::size_t top) {
    std::map<std::string, std::vector<history::Point>> series;
    // Each series is kept at one point per column so far: an owner first seen in column 2 gets 0
    // at columns 0 and 1 before its own point.
    for (std::size_t column = 0; column < columns.owners.size(); ++column) {
        for (const report::OwnerSum& sum : columns.owners[column]) {
            std::vector<history::Point>& points = series[sum.owner];
            // Before its first file the owner held nothing.
            for (std::size_t before = points.size(); before < column; ++before)
                points.push_back({columns.moments[before], 0});
            points.push_back({columns.moments[column], sum.bytes});
        }
        for (auto& [owner, points] : series) {
            // An owner with points in columns 0 and 1 but no sum in column 2 still has 2 points
            // here, so it gets 0 for column 2.
            if (points.size() == column) // none left this time
                points.push_back({columns.moments[column], 0});
        }
    }
    std::vector<OwnerGrowth> growing;
    for (const auto& [owner, points] : series) {
        // Only owners with a fitted rate above zero are kept; flat, shrinking or unfitted ones are
        // left out.
        history::Growth growth = history::FitGrowth(points);
        if (growth.bytesPerDay && *growth.bytesPerDay > 0)
            growing.push_back({owner, growth});
    }
    // The map gives owners in name order and the sort is stable, so owners of equal rate stay
    // ordered by name.
    std::stable_sort(growing.begin(), growing.end(),
                     [](const OwnerGrowth& a, const OwnerGrowth& b) {
                         return *a.growth.bytesPerDay > *b.growth.bytesPerDay;
                     });
    if (growing.size() > top)
        growing.resize(top);
    return growing;
}

void ListOwners(const history::Store& store, const std::vector<history::Snapshot>& snapshots,
                const OwnerQuery& query, database::Measure measure, const Sink& out,
                std::FILE* err) {
    // From 0: every snapshot is read.
    const OwnerColumns columns = ReadOwners(store, snapshots, 0, query.letter, measure, err);
    if (query.json) {
        nlohmann::json list = nlohmann::json::array();
        for (std::size_t column = 0; column < columns.moments.size(); ++column) {
            nlohmann::json owners = nlohmann::json::array();
            for (const report::OwnerSum& sum : columns.owners[column])
                owners.push_back({{"owner", sum.owner}, {"bytes", sum.bytes}});
            list.push_back({{"moment", history::IsoMoment(columns.moments[column])},
                            {"owners", std::move(owners)}});
        }
        const nlohmann::json document = {{"drive", std::string(1, query.letter)},
                                         {"count", database::MeasureWord(measure)},
                                         {"snapshots", std::move(list)}};
        // The replace handler writes U+FFFD for invalid UTF-8 in an owner's name instead of
        // letting dump throw.
        return out(document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    }
    std::string text;
    for (std::size_t column = 0; column < columns.moments.size(); ++column) {
        const std::string moment = history::IsoMoment(columns.moments[column]);
        for (const report::OwnerSum& sum : columns.owners[column])
            text += moment + "\t" + Printable(sum.owner) + "\t" + std::to_string(sum.bytes) + "\n";
    }
    out(text);
}

} // namespace cli
