#pragma once
// How varnhold-cli writes a change report for scripts: the rows as text or as one JSON
// document, changes grouped or as plain integers, small changes left out on request; and the
// sizes its options take.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/ModifiedFiles.h"
#include "report/FileChanges.h"
#include "report/OwnerChanges.h"
#include "report/Report.h"

class TDataBase;

namespace cli {

struct ReportOptions {
    bool json = false;
    // Changes as plain signed integers (+73400320) rather than grouped (+73,400,320).
    bool bytes = false;
    // Changes as a person reads them (+2.1 GiB), rather than grouped.
    bool human = false;
    // Folders in the text as their paths on disk rather than as stored (c:\usr\share).
    bool hostPaths = false;
    // Folder rows whose change is smaller than this in size are left out; the total stays the
    // total of every folder.
    std::int64_t minChange = 0;
    // Folders gone since the baseline are listed even where they held no bytes, and the text
    // marks each gone row with a third field, "gone". JSON marks gone rows whatever this says.
    bool gone = false;
};

// The order of a report's folder rows: as the comparison finds them, the largest growth or the
// largest shrink first, by path (a folder before those below it), or the largest folder now
// first. Rows that tie keep the comparison's order.
enum class RowOrder { Report, Growth, Shrink, Path, Size };
// The order --sort names: "change", "-change", "path" or "size"; none for any other word.
[[nodiscard]] std::optional<RowOrder> ParseRowOrder(std::string_view word);

// A folder row to be ordered before it is written: its change, its bytes in the current base
// (0 for a folder gone) and where it is stored.
struct OrderedRow {
    std::string folder;
    std::int64_t change = 0;
    std::int64_t size = 0;
    bool gone = false;
    report::FolderRef ref{};
};
void SortRows(std::vector<OrderedRow>& rows, RowOrder order);

// A size in bytes: digits, optionally with a fraction, and optionally K, M, G or T (powers of
// 1024, either case, an optional trailing B or iB). None when `text` is no such size or too big.
[[nodiscard]] std::optional<std::int64_t> ParseSize(std::string_view text);

// A folder name as the companion writes it to a terminal or a pipe: a control byte would let a
// folder name forge report lines or terminal escapes, so it is written as '?'.
[[nodiscard]] std::string Printable(std::string_view text);

// The path on disk of a stored folder ("c:\usr\share"); none when its drive is not present.
using PathOnDiskFn = std::function<std::optional<std::string>(std::string_view folder)>;

using Sink = std::function<void(std::string_view)>;

// Writes a change report as its rows come, in pieces handed to a sink, so that a report of
// millions of rows never stands whole in memory: the heading (when there is a report at all),
// the changed folders in order, then the end with the total of every folder. Folders left out
// by --min-change are counted and told at the end.
class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual void Heading(std::string_view caption) = 0;
    // `gone`: the folder is in the baseline only.
    virtual void Folder(std::string_view folder, std::int64_t change, bool gone) = 0;
    // Right after Folder: the files behind its change (nothing where the row was left out).
    virtual void Files(const report::FolderFiles& files) = 0;
    // Right after Folder: the files of the folder on disk changed since the baseline's moment,
    // each with its bytes in `measure`.
    virtual void ModifiedFiles(const std::vector<database::ModifiedFile>& files,
                               database::Measure measure) = 0;
    // Before End: how many folders were left out of the report because the exclusions of only
    // one of the two bases left them out.
    virtual void ExcludedOneSide(std::uint64_t folders) = 0;
    virtual void End(std::int64_t total) = 0;
};

// The report rows one a line: the caption, and for rows with a change a tab and the change;
// with `gone`, a folder that is gone gets a tab and "gone" after its change.
// Folders left out by --min-change, and those left out by the exclusions of one side only, are
// told in a line each before the separator. With
// `hostPaths`, folders are named by `pathOnDisk` (as stored where it has none).
[[nodiscard]] std::unique_ptr<ReportWriter> TextWriter(const ReportOptions& options, Sink sink,
                                                       PathOnDiskFn pathOnDisk = {});

// Whether a folder of the current base could not be read by its walk.
using UnreadableFn = std::function<bool(std::string_view folder)>;
// One JSON document, a row a line: both time texts and, where known, both moments in ISO 8601;
// the changed folders (folder, path on disk or null, change, unreadable, and "gone": true for a
// folder gone since the baseline); the count and sum of
// the folders left out by --min-change; the count of those left out of one side by exclusions;
// the total, and the count of folders read and of those
// that could not be read.
[[nodiscard]] std::unique_ptr<ReportWriter>
JsonWriter(const TDataBase& baseline, const TDataBase& current, const ReportOptions& options,
           std::uint64_t unreadableCount, UnreadableFn unreadable, PathOnDiskFn pathOnDisk,
           Sink sink);

// The owners whose bytes changed: after the heading `caption`, a row per owner of the drive
// ("OWNER<tab>CHANGE") or, below its root, per folder and owner ("FOLDER<tab>OWNER<tab>CHANGE"),
// then the drive's total; or one JSON document of the same.
void WriteOwnerReport(const std::vector<report::OwnerChange>& changes, std::string_view caption,
                      std::int64_t total, const ReportOptions& options, const Sink& sink);

// Hands the report `rows` (heading, folder rows, separator, total; or none) to `writer`.
void WriteRows(const std::vector<report::Row>& rows, ReportWriter& writer);

// The text of the report `rows`, as TextWriter writes it.
void WriteReportText(const std::vector<report::Row>& rows, const ReportOptions& options,
                     const Sink& sink, const PathOnDiskFn& pathOnDisk = {});
[[nodiscard]] std::string ReportText(const std::vector<report::Row>& rows,
                                     const ReportOptions& options,
                                     const PathOnDiskFn& pathOnDisk = {});

// The JSON document of the report `rows`, as JsonWriter writes it.
[[nodiscard]] std::string ReportJson(const TDataBase& baseline, const TDataBase& current,
                                     const std::vector<report::Row>& rows,
                                     const ReportOptions& options, std::uint64_t unreadableCount,
                                     const UnreadableFn& unreadable,
                                     const PathOnDiskFn& pathOnDisk = {});
void WriteReportJson(const TDataBase& baseline, const TDataBase& current,
                     const std::vector<report::Row>& rows, const ReportOptions& options,
                     std::uint64_t unreadableCount, const UnreadableFn& unreadable,
                     const PathOnDiskFn& pathOnDisk, const Sink& sink);

// The report's total: the change of its last row; 0 for a report without rows.
[[nodiscard]] std::int64_t ReportTotal(const std::vector<report::Row>& rows);

} // namespace cli
