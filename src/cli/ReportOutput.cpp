#include "cli/ReportOutput.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

#include "database/TDataBase.h"
#include "history/Moment.h"
#include "report/SizeText.h"

namespace cli {

namespace {

// The folder rows lie between the heading and the separator with the total.
bool IsFolderRow(const std::vector<report::Row>& rows, std::size_t i) {
    return i >= 1 && i + 2 < rows.size();
}

bool Shown(const std::vector<report::Row>& rows, std::size_t i, const ReportOptions& options) {
    if (!IsFolderRow(rows, i) || options.minChange <= 0)
        return true;
    const std::int64_t change = rows[i].change.value_or(0);
    // The magnitude of the most negative change does not fit; it is larger than any limit.
    return change == std::numeric_limits<std::int64_t>::min() ||
           (change < 0 ? -change : change) >= options.minChange;
}

std::string PlainChange(std::int64_t n) {
    return n > 0 ? "+" + std::to_string(n) : std::to_string(n);
}

std::string ChangeIn(const ReportOptions& options, std::int64_t n) {
    if (options.human)
        return report::SignedSizeText(n);
    return options.bytes ? PlainChange(n) : report::ChangeText(n);
}

// The folder rows --min-change leaves out: how many, and their changes summed (wrapping, as the
// total does).
struct Hidden {
    std::uint64_t folders = 0;
    std::int64_t change = 0;
};

Hidden HiddenRows(const std::vector<report::Row>& rows, const ReportOptions& options) {
    Hidden hidden;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (Shown(rows, i, options))
            continue;
        ++hidden.folders;
        hidden.change = static_cast<std::int64_t>(static_cast<std::uint64_t>(hidden.change) +
                                                  static_cast<std::uint64_t>(*rows[i].change));
    }
    return hidden;
}

// "(3 folders with smaller changes: +1,024)", so that a reader knows the rows are not all.
std::string HiddenLine(const Hidden& hidden, const ReportOptions& options) {
    return "(" + std::to_string(hidden.folders) +
           (hidden.folders == 1 ? " folder with a smaller change: "
                                : " folders with smaller changes: ") +
           ChangeIn(options, hidden.change) + ")\n";
}

std::string Caption(const std::vector<report::Row>& rows, std::size_t i,
                    const ReportOptions& options, const PathOnDiskFn& pathOnDisk) {
    if (options.hostPaths && pathOnDisk && IsFolderRow(rows, i)) {
        if (std::optional<std::string> path = pathOnDisk(rows[i].caption))
            return Printable(*path);
    }
    return Printable(rows[i].caption);
}

nlohmann::ordered_json IsoOrNull(const std::optional<std::int64_t>& moment) {
    return moment ? nlohmann::ordered_json(history::IsoMoment(*moment)) : nullptr;
}

std::optional<int> UnitPower(std::string_view unit) {
    std::string lowered;
    for (const char c : unit)
        lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lowered.empty() || lowered == "b")
        return 0;
    static constexpr std::string_view kUnits = "kmgt";
    const std::size_t power = kUnits.find(lowered.front());
    const std::string_view rest = std::string_view(lowered).substr(1);
    if (power == std::string_view::npos || !(rest.empty() || rest == "b" || rest == "ib"))
        return std::nullopt;
    return static_cast<int>(power) + 1;
}

} // namespace

std::optional<std::int64_t> ParseSize(std::string_view text) {
    const char* const end = text.data() + text.size();
    std::uint64_t whole = 0;
    const auto [afterWhole, error] = std::from_chars(text.data(), end, whole);
    if (error != std::errc{} || afterWhole == text.data())
        return std::nullopt;
    const char* p = afterWhole;
    // A fraction of up to six digits, as in 1.5G; exact in millionths.
    std::uint64_t millionths = 0;
    if (p != end && *p == '.') {
        ++p;
        std::uint64_t scale = 100000;
        for (; p != end && std::isdigit(static_cast<unsigned char>(*p)); ++p, scale /= 10)
            millionths += scale * static_cast<std::uint64_t>(*p - '0');
    }
    const std::optional<int> power =
        UnitPower(std::string_view(p, static_cast<std::size_t>(end - p)));
    if (!power)
        return std::nullopt;
    constexpr std::uint64_t kLimit = std::numeric_limits<std::int64_t>::max();
    const std::uint64_t unit = std::uint64_t{1} << (10 * *power);
    if (whole > kLimit / unit)
        return std::nullopt;
    const std::uint64_t bytes = whole * unit + millionths * unit / 1000000;
    return bytes > kLimit ? std::nullopt
                          : std::optional<std::int64_t>(static_cast<std::int64_t>(bytes));
}

std::string Printable(std::string_view text) {
    std::string printable(text);
    for (char& c : printable) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127)
            c = '?';
    }
    return printable;
}

void WriteReportText(const std::vector<report::Row>& rows, const ReportOptions& options,
                     const std::function<void(std::string_view)>& sink,
                     const PathOnDiskFn& pathOnDisk) {
    constexpr std::size_t kChunk = 1 << 20;
    const Hidden hidden = HiddenRows(rows, options);
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!Shown(rows, i, options))
            continue;
        if (hidden.folders > 0 && i + 2 == rows.size())
            text += HiddenLine(hidden, options);
        text += Caption(rows, i, options, pathOnDisk);
        if (rows[i].change) {
            text += '\t';
            text += ChangeIn(options, *rows[i].change);
        }
        text += '\n';
        if (text.size() >= kChunk) {
            sink(text);
            text.clear();
        }
    }
    sink(text);
}

std::string ReportText(const std::vector<report::Row>& rows, const ReportOptions& options,
                       const PathOnDiskFn& pathOnDisk) {
    std::string text;
    WriteReportText(
        rows, options, [&text](std::string_view chunk) { text += chunk; }, pathOnDisk);
    return text;
}

std::int64_t ReportTotal(const std::vector<report::Row>& rows) {
    return rows.empty() ? 0 : rows.back().change.value_or(0);
}

// Folder names are bytes; JSON text is UTF-8, so a byte that does not decode becomes U+FFFD.
void WriteReportJson(const TDataBase& baseline, const TDataBase& current,
                     const std::vector<report::Row>& rows, const ReportOptions& options,
                     std::uint64_t unreadableCount, const UnreadableFn& unreadable,
                     const PathOnDiskFn& pathOnDisk,
                     const std::function<void(std::string_view)>& sink) {
    // The document is written as it is made, a row a line, so that a report of millions of
    // rows never stands whole in memory twice.
    const auto dump = [](const nlohmann::ordered_json& value) {
        return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    };
    const auto field = [&dump](const char* name, const nlohmann::ordered_json& value) {
        return "  " + dump(name) + ": " + dump(value);
    };
    std::string text = "{\n" + field("baseline_time", baseline.TimeText()) + ",\n" +
                       field("current_time", current.TimeText()) + ",\n" +
                       field("baseline_at", IsoOrNull(baseline.Moment())) + ",\n" +
                       field("current_at", IsoOrNull(current.Moment())) + ",\n  \"rows\": [";
    constexpr std::size_t kChunk = 1 << 20;
    bool anyRow = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!IsFolderRow(rows, i) || !Shown(rows, i, options))
            continue;
        nlohmann::ordered_json row;
        row["folder"] = rows[i].caption;
        const std::optional<std::string> path =
            pathOnDisk ? pathOnDisk(rows[i].caption) : std::nullopt;
        row["path"] = path ? nlohmann::ordered_json(*path) : nullptr;
        row["change"] = rows[i].change.value_or(0);
        row["unreadable"] = unreadable && unreadable(rows[i].caption);
        text += (anyRow ? ",\n    " : "\n    ") + dump(row);
        anyRow = true;
        if (text.size() >= kChunk) {
            sink(text);
            text.clear();
        }
    }
    const Hidden hidden = HiddenRows(rows, options);
    const std::uint64_t read =
        current.size() - std::min<std::uint64_t>(unreadableCount, current.size());
    text += std::string(anyRow ? "\n  ]" : "]") + ",\n" + field("hidden_folders", hidden.folders) +
            ",\n" + field("hidden_change", hidden.change) + ",\n" +
            field("total", ReportTotal(rows)) + ",\n" + field("folders_read", read) + ",\n" +
            field("folders_unreadable", unreadableCount) + "\n}\n";
    sink(text);
}

std::string ReportJson(const TDataBase& baseline, const TDataBase& current,
                       const std::vector<report::Row>& rows, const ReportOptions& options,
                       std::uint64_t unreadableCount, const UnreadableFn& unreadable,
                       const PathOnDiskFn& pathOnDisk) {
    std::string text;
    WriteReportJson(baseline, current, rows, options, unreadableCount, unreadable, pathOnDisk,
                    [&text](std::string_view chunk) { text += chunk; });
    return text;
}

} // namespace cli
