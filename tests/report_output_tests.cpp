// What varnhold-cli writes for scripts: sizes given to its options, rows as text with grouped
// or plain changes, small changes left out, and the JSON document parsed back.

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/ReportOutput.h"
#include "database/TDataBase.h"
#include "report/Report.h"

namespace {

TEST(ReportOutput, SizesTakePowersOf1024) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* text;
        std::optional<std::int64_t> bytes;
    } cases[] = {
        {"0", 0},
        {"1500", 1500},
        {"10K", 10240},
        {"10k", 10240},
        {"10KiB", 10240},
        {"10kb", 10240},
        {"3M", 3 * 1048576},
        {"1.5G", 1610612736},
        {"2T", std::int64_t{2} << 40},
        {"9223372036854775807", kMax},
        {"8388608T", std::nullopt}, // 2^63: one past the largest count
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"K", std::nullopt},
        {"-5", std::nullopt},
        {"5X", std::nullopt},
        {"5 K", std::nullopt},
        {"5KK", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cli::ParseSize(c.text), c.bytes) << c.text;
}

// Baseline: a 10, b 100, c 5000; current: a 15 (+5), b 0 (-100), c 2,000,000,000 (+1,999,995,000).
class Rows : public ::testing::Test {
protected:
    Rows()
        : baseline_(
              TDataBase::CreateFrom("then", {"t:\\a", "t:\\b", "t:\\c", "t:"}, {10, 100, 5000, 0})),
          current_(TDataBase::CreateFrom("now", {"t:\\a", "t:\\b", "t:\\c", "t:\\\xff", "t:"},
                                         {15, 0, 2000000000, 0, 0})),
          rows_(report::CompareBases(*baseline_, *current_)) {}

    std::unique_ptr<TDataBase> baseline_, current_;
    std::vector<report::Row> rows_;
};

TEST_F(Rows, TextGroupsOrWritesPlainChangesAndLeavesOutSmallOnes) {
    const std::string tail = std::string(report::kSeparator) + "\nTotal:\t";
    EXPECT_EQ(
        cli::ReportText(rows_, {}),
        "------    Changes since then    ------\nt:\\a\t+5\nt:\\b\t-100\nt:\\c\t+1,999,995,000\n" +
            tail + "+1,999,994,905\n");
    cli::ReportOptions plain;
    plain.bytes = true;
    plain.minChange = 100; // -100 is as large as the limit, +5 is smaller
    EXPECT_EQ(cli::ReportText(rows_, plain),
              "------    Changes since then    ------\nt:\\b\t-100\nt:\\c\t+1999995000\n"
              "(1 folder with a smaller change: +5)\n" +
                  tail + "+1999994905\n");
    cli::ReportOptions human;
    human.human = true;
    human.hostPaths = true;
    human.minChange = 1000; // leaves out +5 and -100
    const cli::PathOnDiskFn onDisk = [](std::string_view folder) -> std::optional<std::string> {
        if (folder == "t:\\c")
            return "/srv/C";
        return std::nullopt;
    };
    EXPECT_EQ(cli::ReportText(rows_, human, onDisk),
              "------    Changes since then    ------\n/srv/C\t+1.9 GiB\n"
              "(2 folders with smaller changes: -95 B)\n" +
                  tail + "+1.9 GiB\n");
    EXPECT_EQ(cli::ReportTotal(rows_), 1999994905);
    EXPECT_EQ(cli::ReportTotal({}), 0);
}

TEST_F(Rows, JsonParsesBackWithEveryFigure) {
    cli::ReportOptions options;
    options.json = true;
    options.minChange = 6;
    const std::string text = cli::ReportJson(
        *baseline_, *current_, rows_, options, 1,
        [](std::string_view folder) { return folder == "t:\\b"; },
        [](std::string_view folder) -> std::optional<std::string> {
            if (folder == "t:\\b")
                return "/srv/B";
            return std::nullopt;
        });
    const nlohmann::json document = nlohmann::json::parse(text);
    EXPECT_EQ(document["baseline_time"], "then");
    EXPECT_EQ(document["current_time"], "now");
    // Bases made in memory have no known moment.
    EXPECT_EQ(document["baseline_at"], nullptr);
    EXPECT_EQ(document["current_at"], nullptr);
    EXPECT_EQ(document["rows"], nlohmann::json::parse(R"([
        {"folder": "t:\\b", "path": "/srv/B", "change": -100, "unreadable": true},
        {"folder": "t:\\c", "path": null, "change": 1999995000, "unreadable": false}])"));
    EXPECT_EQ(document["hidden_folders"], 1);
    EXPECT_EQ(document["hidden_change"], 5);
    EXPECT_EQ(document["excluded_one_side"], 0);
    EXPECT_EQ(document["total"], 1999994905);
    EXPECT_EQ(document["folders_read"], 4);
    EXPECT_EQ(document["folders_unreadable"], 1);

    // A name that is not UTF-8 still gives a valid document.
    options.minChange = 0;
    const auto all =
        nlohmann::json::parse(cli::ReportJson(*baseline_, *current_, rows_, options, 0, {}));
    EXPECT_EQ(all["rows"].size(), 3u);
    EXPECT_EQ(all["hidden_folders"], 0);
    EXPECT_EQ(all["hidden_change"], 0);
    const auto empty = nlohmann::json::parse(
        cli::ReportJson(*TDataBase::CreateFrom("", {}, {}), *current_, {}, options, 0, {}));
    EXPECT_EQ(empty["rows"], nlohmann::json::array());
    EXPECT_EQ(empty["total"], 0);
}

// Each JSON row is written as the JSON library writes the same object, whatever bytes the names
// hold: escapes, control bytes, UTF-8, and bytes that are no UTF-8 (replaced by U+FFFD).
TEST(ReportOutput, JsonRowsAreWhatTheJsonLibraryWrites) {
    const std::string names[] = {
        "t:\\plain name",
        "t:\\\"quoted\"",
        "t:\\tab\there",
        "t:\\\x01\x1f\x7f",
        "t:\\\xC3\xA9t\xC3\xA9",
        "t:\\\xF0\x9F\x98\x80",
        "t:\\\xFF\xFE",
        "t:\\cut\xC3",
        "t:\\\xC3(",
        "t:\\a/b",
        "t:\\\\\\",
        // Long names, with the byte to escape or check in the middle or at the end of eight.
        "t:\\0123456789\"abcdefghij",
        "t:\\0123456789abcd\x7f",
        "t:\\01234567\x1f"
        "89abcdefgh",
        "t:\\0123456789abcdefghijklm\x80",
        "t:\\0123456789 !#$%&'()*+,-./:;<=>?@[]^_`{|}~ plain",
        "t:",
    };
    std::vector<std::string> paths;
    std::vector<std::int64_t> sizes;
    for (const std::string& name : names) {
        paths.push_back(name);
        sizes.push_back(static_cast<std::int64_t>(paths.size()));
    }
    const auto baseline = TDataBase::CreateFrom("then", paths, sizes);
    const auto current = TDataBase::CreateFrom("now", {}, {});
    cli::ReportOptions options;
    options.json = true;
    const auto onDisk = [](std::string_view folder) -> std::optional<std::string> {
        if (folder.size() % 2 == 0)
            return "/srv" + std::string(folder.substr(2));
        return std::nullopt;
    };
    const auto unreadable = [](std::string_view folder) {
        return folder.size() % 3 == 0;
    };
    const std::string document =
        cli::ReportJson(*baseline, *current, report::CompareBases(*baseline, *current), options, 0,
                        unreadable, onDisk);
    std::string expected;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        nlohmann::ordered_json row;
        row["folder"] = paths[i];
        const std::optional<std::string> path = onDisk(paths[i]);
        row["path"] = path ? nlohmann::ordered_json(*path) : nullptr;
        row["change"] = -sizes[i];
        row["unreadable"] = unreadable(paths[i]);
        // Every folder is gone; one below a folder not read was not seen, and is not marked.
        if (!unreadable(paths[i]))
            row["gone"] = true;
        expected += (i == 0 ? "\n    " : ",\n    ") +
                    row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    const std::size_t begin = document.find("\"rows\": [") + 9;
    EXPECT_EQ(document.substr(begin, document.find("\n  ]") - begin), expected);
}

// A large report goes out in several pieces as its rows are made, in text and JSON alike, and
// the pieces make the whole document.
TEST(ReportOutput, LargeReportsGoOutInPieces) {
    std::vector<std::string> paths;
    std::vector<std::int64_t> sizes;
    for (int i = 0; i < 40000; ++i) {
        paths.push_back("t:\\" + std::string(40, 'f') + std::to_string(i));
        sizes.push_back(i + 1);
    }
    paths.push_back("t:");
    sizes.push_back(0);
    const auto baseline = TDataBase::CreateFrom("then", paths, sizes);
    const auto current = TDataBase::CreateFrom("now", {"t:"}, {0});
    const std::vector<report::Row> rows = report::CompareBases(*baseline, *current);
    for (const bool json : {false, true}) {
        cli::ReportOptions options;
        options.json = json;
        std::vector<std::string> pieces;
        const auto sink = [&pieces](std::string_view piece) {
            pieces.emplace_back(piece);
        };
        if (json)
            cli::WriteReportJson(*baseline, *current, rows, options, 0, {}, {}, sink);
        else
            cli::WriteReportText(rows, options, sink);
        EXPECT_GT(pieces.size(), 1u) << json;
        std::string whole;
        for (const std::string& piece : pieces)
            whole += piece;
        if (json) {
            const nlohmann::json document = nlohmann::json::parse(whole);
            EXPECT_EQ(document["rows"].size(), 40000u);
            EXPECT_EQ(document["total"], -std::int64_t{40000} * 40001 / 2);
        } else {
            EXPECT_EQ(whole, cli::ReportText(rows, options));
        }
    }
}

// A folder gone since the baseline: JSON marks its row always; the text only with --gone, which
// also lists the gone folders that held nothing (their change is 0). A folder new and empty is
// no row either way, and the rows the default gives stay as they were.
TEST(ReportOutput, GoneFoldersAreMarkedAndListedWhenAsked) {
    const auto baseline = TDataBase::CreateFrom(
        "then", {"t:\\kept", "t:\\empty", "t:\\old", "t:\\old\\sub", "t:"}, {10, 0, 50, 0, 1});
    const auto current = TDataBase::CreateFrom("now", {"t:\\kept", "t:\\fresh", "t:"}, {12, 0, 1});
    const std::string head = "------    Changes since then    ------\n";
    const std::string tail = std::string(report::kSeparator) + "\nTotal:\t-48\n";
    const std::vector<report::Row> usual = report::CompareBases(*baseline, *current);
    const std::vector<report::Row> all =
        report::CompareBases(*baseline, *current, nullptr, report::EmptyOneSide::Gone);
    EXPECT_EQ(std::vector<report::Row>(all.begin() + 1, all.end() - 2),
              (std::vector<report::Row>{{"t:\\kept", 2, false},
                                        {"t:\\empty", 0, true},
                                        {"t:\\old", -50, true},
                                        {"t:\\old\\sub", 0, true}}));
    cli::ReportOptions marked;
    marked.gone = true;
    const struct {
        const char* name;
        const std::vector<report::Row>& rows;
        cli::ReportOptions options;
        std::string text;
    } cases[] = {
        {"default", usual, {}, head + "t:\\kept\t+2\nt:\\old\t-50\n" + tail},
        {"gone", all, marked,
         head + "t:\\kept\t+2\nt:\\empty\t0\tgone\nt:\\old\t-50\tgone\nt:\\old\\sub\t0\tgone\n" +
             tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cli::ReportText(c.rows, c.options), c.text);
        cli::ReportOptions json = c.options;
        json.json = true;
        const nlohmann::json document =
            nlohmann::json::parse(cli::ReportJson(*baseline, *current, c.rows, json, 0, {}));
        ASSERT_EQ(document["rows"].size(), c.rows.size() - 3);
        for (std::size_t i = 0; i + 3 < c.rows.size(); ++i) {
            const nlohmann::json& row = document["rows"][i];
            EXPECT_EQ(row["folder"], c.rows[i + 1].caption);
            EXPECT_EQ(row.contains("gone"), c.rows[i + 1].gone) << row;
            if (row.contains("gone")) {
                EXPECT_EQ(row["gone"], true);
            }
        }
    }
}

// --sort: the largest growth or shrink first, path order (a folder before those below it), or
// the largest folder now first; rows that tie keep the comparison's order.
TEST(ReportOutput, SortOrdersTheRowsByEachKey) {
    const std::vector<cli::OrderedRow> rows = {
        {"t:\\b", 5, 7},  {"t:\\a\\x", -100, 0, true}, {"t:\\a-b", 2000, 3000},
        {"t:\\a", 5, 15}, {"t:\\c", -5, 10},
    };
    using cli::RowOrder;
    const struct {
        const char* word;
        std::optional<RowOrder> order;
        std::vector<std::string> folders;
    } cases[] = {
        {"change", RowOrder::Growth, {"t:\\a-b", "t:\\b", "t:\\a", "t:\\c", "t:\\a\\x"}},
        {"-change", RowOrder::Shrink, {"t:\\a\\x", "t:\\c", "t:\\b", "t:\\a", "t:\\a-b"}},
        {"path", RowOrder::Path, {"t:\\a", "t:\\a\\x", "t:\\a-b", "t:\\b", "t:\\c"}},
        {"size", RowOrder::Size, {"t:\\a-b", "t:\\a", "t:\\c", "t:\\b", "t:\\a\\x"}},
        {"Change", std::nullopt, {}},
        {"growth", std::nullopt, {}},
        {"", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        ASSERT_EQ(cli::ParseRowOrder(c.word), c.order);
        if (!c.order)
            continue;
        std::vector<cli::OrderedRow> sorted = rows;
        cli::SortRows(sorted, *c.order);
        std::vector<std::string> folders;
        for (const cli::OrderedRow& row : sorted)
            folders.push_back(row.folder);
        EXPECT_EQ(folders, c.folders);
    }
    std::vector<cli::OrderedRow> unsorted = rows;
    cli::SortRows(unsorted, RowOrder::Report);
    EXPECT_EQ(unsorted.front().folder, "t:\\b");
    EXPECT_EQ(unsorted.back().folder, "t:\\c");
}

} // namespace
