/*
 * Runs the history and export commands and lends other commands their shared history steps:
 * loading a file or a DRIVE@WHEN snapshot, recording a walk, and reading a base's time text as a
 * moment. Each command takes its operands from CommandLine::words and opens the history::Store of
 * the drive's history folder. It then lists, imports into, prunes or loads from that store,
 * writing results through the Sink and notes and skipped damaged snapshots to `err`. Snapshots
 * found damaged while listing are reported and left out. ReadSettingDamagedAside retries a read
 * with any damaged snapshot it meets set aside.
 */
#include "cli/History.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/CommandLine.h"
#include "cli/OwnerHistory.h"
#include "cli/ReportOutput.h"
#include "cli/ScanImport.h"
#include "database/TDataBase.h"
#include "history/Columns.h"
#include "history/History.h"
#include "history/Moment.h"
#include "history/Recording.h"
#include "history/Reference.h"
#include "platform/AtomicFileWriter.h"
#include "platform/Platform.h"
#include "report/Report.h"
#include "util/ByteCounts.h"
#include "util/TCFile.h"

namespace cli {

namespace {
// How many snapshots a failure names one by one before it only counts them.
constexpr std::size_t kMostNamed = 10;

// A snapshot reference taken apart; `when` is everything after '@', passed unread to
// history::FindSnapshot.
struct Reference {
    char letter;
    std::string when;
};

// "c@7d" or "c:@last": a drive letter (colon optional), '@' and the rest.
std::optional<Reference> ParseReference(std::string_view text) {
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos || at == 0 || at > 2)
        return std::nullopt;
    const std::optional<char> letter = TCFile::DriveLetterOf(text.substr(0, at));
    if (!letter)
        return std::nullopt;
    return Reference{*letter, std::string(text.substr(at + 1))};
}

history::Store StoreOf(const Context& context, char letter) {
    return history::Store(context.places.HistoryFolder(letter));
}

// Names every moment of up to 10 snapshots; of more, the first 5, "...", then the last 5. With 12,
// i runs 0 to 4, then jumps from 5 to 7 and names 7 to 11.
std::string SnapshotsThereAre(const std::vector<history::Snapshot>& snapshots) {
    if (snapshots.empty())
        return "it has no snapshots";
    std::string text = "its " + std::to_string(snapshots.size()) + " snapshots: ";
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        if (snapshots.size() > kMostNamed && i == kMostNamed / 2) {
            text += "..., ";
            i = snapshots.size() - kMostNamed / 2;
        }
        text += history::IsoMoment(snapshots[i].header.moment);
        text += i + 1 < snapshots.size() ? ", " : "";
    }
    return text;
}

std::unique_ptr<TDataBase> LoadReference(const Context& context, const Reference& reference,
                                         const std::string& text, std::FILE* err) {
    const history::Store store = StoreOf(context, reference.letter);
    const history::Listing listing = ListSnapshots(store, err);
    // A malformed WHEN is the user's mistake and becomes a UsageError; a well-formed WHEN that
    // matches nothing becomes a plain error that lists the snapshots there are.
    std::optional<std::size_t> found;
    try {
        // The current time is passed so that FindSnapshot can resolve WHEN against this moment.
        found = history::FindSnapshot(listing.snapshots, reference.when, std::time(nullptr));
    } catch (const std::invalid_argument& wrong) {
        throw UsageError(Printable(text) + ": " + Printable(wrong.what()));
    }
    if (!found)
        throw std::runtime_error(Printable(text) + " names no snapshot of drive " +
                                 std::string(1, reference.letter) + "; " +
                                 SnapshotsThereAre(listing.snapshots));
    return store.Load(listing.snapshots[*found].name);
}

// ---- history DRIVE ---------------------------------------------------------------------------

std::string Signed(std::int64_t value) {
    // Only a positive value gains a sign: 5 gives "+5", -3 keeps its own "-3", and 0 stays "0".
    return (value > 0 ? "+" : "") + std::to_string(value);
}

// The change of the bytes from the snapshot before; a change no count holds is refused.
std::int64_t ChangeFromBefore(const std::vector<history::Snapshot>& snapshots, std::size_t i) {
    // Needs i of at least 1; both listings call it only past the first snapshot. The text names
    // the pair of snapshots in the error thrown when the difference cannot be held.
    return util::SubtractCounts(snapshots[i].header.bytes, snapshots[i - 1].header.bytes,
                                "the change from " + snapshots[i - 1].name + " to " +
                                    snapshots[i].name);
}

// One tab-separated line per snapshot: moment, folders, bytes, change from the one before (empty
// for the first), and free bytes, or "?" where the header stores a negative (unknown) value.
void ListText(const std::vector<history::Snapshot>& snapshots, const Sink& out) {
    std::string text;
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        const history::SnapshotHeader& header = snapshots[i].header;
        text += history::IsoMoment(header.moment) + "\t" + std::to_string(header.folders) + "\t" +
                std::to_string(header.bytes) + "\t" +
                (i == 0 ? "" : Signed(ChangeFromBefore(snapshots, i))) + "\t" +
                (header.driveFree < 0 ? "?" : std::to_string(header.driveFree)) + "\n";
    }
    out(text);
}

void ListJson(const std::vector<history::Snapshot>& snapshots, const Sink& out) {
    // Each row has every key; change, drive_size and free stay null for the first snapshot or
    // where the header holds a negative value.
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        const history::SnapshotHeader& header = snapshots[i].header;
        nlohmann::json row = {{"moment", history::IsoMoment(header.moment)},
                              {"time", header.timeText},
                              {"folders", header.folders},
                              {"bytes", header.bytes},
                              {"unreadable", header.unreadable},
                              {"change", nullptr},
                              {"drive_size", nullptr},
                              {"free", nullptr}};
        if (i > 0)
            row["change"] = ChangeFromBefore(snapshots, i);
        if (header.driveSize >= 0)
            row["drive_size"] = header.driveSize;
        if (header.driveFree >= 0)
            row["free"] = header.driveFree;
        list.push_back(std::move(row));
    }
    // The replace error handler keeps a header's time text that is not valid UTF-8 from making
    // dump throw.
    out(nlohmann::json{{"snapshots", std::move(list)}}.dump(
            2, ' ', false, nlohmann::json::error_handler_t::replace) +
        "\n");
}

// ---- history import --------------------------------------------------------------------------

struct Import {
    // The name as the user gave it, used in messages; the file itself is read from its absolute
    // path.
    std::string file;
    std::unique_ptr<TDataBase> base;
    // When the snapshot is recorded as made, in seconds; imports are sorted by it before any is
    // recorded.
    std::int64_t moment;
    std::string kind; // of another tool's scan; empty for a database file
};

// `history import DRIVE [--at WHEN] FILE...`, taken apart.
struct ImportLine {
    char letter;
    std::optional<std::int64_t> at;
    std::vector<std::string> files;
};

// The words are {"history", "import", DRIVE, FILE...}, so at least 4, with the files from index 3;
// --at arrives already parsed in line.at.
ImportLine ParseImportLine(const CommandLine& line) {
    const std::vector<std::string>& args = line.words;
    if (line.json || line.byOwner)
        throw UsageError("history import: takes no --json or --by-owner");
    if (args.size() < 4)
        throw UsageError("history import: expected DRIVE [--at WHEN] FILE...");
    return {DriveOperand(args[2]), line.at, {args.begin() + 3, args.end()}};
}

// The drive a scan of another tool is read into. A drive that is not present has no root
// folder to hold the scan's against, which CheckRoot then says.
ScanTarget TargetOf(const Context& context, char letter) {
    // With no root, the target gets an empty root and names kept as they are.
    const std::optional<std::string> root = context.drives->Root(letter);
    return {letter, root.value_or(""),
            root ? database::NameCaseOf(*root) : database::NameCase::AsTheyAre};
}

// A database file's moment comes from --at if given, else from the base's own time text, else from
// the file's modification time.
Import ReadDatabaseFile(const std::string& name, const std::string& file, char letter,
                        const std::optional<std::int64_t>& at) {
    auto base = TDataBase::CreateLoad(file, TDataBase::IfMissing::Fail);
    // Another drive's folders would stand in this drive's history as if they were its own.
    const std::optional<char> drive = report::DriveOf(*base);
    // A base whose drive cannot be told is accepted; only a base that names another drive is
    // refused.
    if (drive && *drive != letter)
        throw std::runtime_error(
            Printable(name) + " is a base of drive " + *drive + ", not of drive " + letter +
            "; it cannot be part of the history of drive " + letter + " (nothing was imported)");
    const std::optional<std::time_t> moment =
        at ? std::optional<std::time_t>(*at) : MomentOfTimeText(base->TimeText());
    const std::int64_t when = moment ? *moment : platform::Probe(file).modified;
    return {name, std::move(base), when, ""};
}

// ReadForeignScan yields nothing for a file it does not take as another tool's scan, and that file
// is then loaded as a database file. Every file is read in ImportFiles before any is recorded, so
// an error here leaves the history untouched.
Import ReadImport(const ScanTarget& target, const std::string& name,
                  const std::optional<std::int64_t>& at) {
    const std::string file = platform::AbsolutePath(name);
    std::optional<ReadScanResult> scan;
    try {
        scan = ReadForeignScan(file, target, at);
    } catch (const util::CountOverflow& error) {
        throw std::runtime_error(Printable(name) + ": " + error.what() + " (nothing was imported)");
    } catch (const ScanFormatError& error) {
        // A scan's names are the scan's text, which may hold any byte.
        throw std::runtime_error(Printable(error.what()));
    }
    if (!scan)
        return ReadDatabaseFile(name, file, target.letter, at);
    return {name, std::move(scan->base), scan->moment, std::move(scan->kind)};
}

// "file lengths and bytes on disk": what a scan of another tool gave.
std::string MeasuresOf(const TDataBase& base) {
    // Names both measures when the scan gave both, else the one measure the base holds.
    if (base.Holds(database::Measure::Length) && base.Holds(database::Measure::Disk))
        return "file lengths and bytes on disk";
    return std::string(database::MeasureName(base.Measure()));
}

// Reads every file first, then records them oldest first. stable_sort keeps the given order of
// files with the same moment, so they are recorded in the order they were named.
void ImportFiles(const Context& context, const CommandLine& command, const Sink& out,
                 std::FILE* err) {
    const ImportLine line = ParseImportLine(command);
    const char letter = line.letter;
    const ScanTarget target = TargetOf(context, letter);
    std::vector<Import> imports;
    for (const std::string& name : line.files)
        imports.push_back(ReadImport(target, name, line.at));
    // In the order of their moments, so that each is stored against the one before.
    std::stable_sort(imports.begin(), imports.end(),
                     [](const Import& a, const Import& b) { return a.moment < b.moment; });
    history::Store store = StoreOf(context, letter);
    for (const Import& import : imports) {
        history::Outcome outcome;
        // Format and count-overflow failures from Record are reported against the file's name.
        try {
            outcome = store.Record(*import.base, import.moment, std::nullopt,
                                   history::Store::Origin::Import);
        } catch (const history::FormatError& error) {
            throw std::runtime_error(Printable(import.file) +
                                     " cannot be added to the history: " + error.what());
        } catch (const util::CountOverflow& error) {
            throw std::runtime_error(Printable(import.file) +
                                     " cannot be added to the history: " + error.what());
        }
        for (const std::string& note : outcome.notes)
            std::fprintf(err, "varnhold-cli: %s\n", Printable(note).c_str());
        out(Printable(import.file) + " added as " + history::IsoMoment(import.moment) + " (" +
            std::to_string(import.base->size()) + " folders" +
            (import.kind.empty() ? "" : ", " + import.kind + ": " + MeasuresOf(*import.base)) +
            ")\n");
    }
}

// Expects exactly {"history", "prune", DRIVE}. Pruning is judged against the current time; the
// store's notes go to `err` and the counts of removed and rewritten snapshots to `out`.
void Prune(const Context& context, const CommandLine& line, const Sink& out, std::FILE* err) {
    const std::vector<std::string>& args = line.words;
    if (line.json || line.byOwner)
        throw UsageError("history prune: takes no --json or --by-owner");
    if (args.size() != 3)
        throw UsageError("history prune: expected DRIVE");
    history::Store store = StoreOf(context, DriveOperand(args[2]));
    const history::Outcome outcome = store.Prune(std::time(nullptr));
    for (const std::string& note : outcome.notes)
        std::fprintf(err, "varnhold-cli: %s\n", Printable(note).c_str());
    out(std::to_string(outcome.removed.size()) + " snapshots removed, " +
        std::to_string(outcome.rewritten.size()) + " rewritten in full\n");
}
} // namespace

// Tries each form in turn. A form counts only if it consumes the whole text and the moment, once
// normalized by mktime, prints back through DateTimeText as exactly the same text. This refuses
// dates that mktime would roll over, such as a day 31 in a 30-day month, and forms that read the
// text differently from how it would be written.
std::optional<std::time_t> MomentOfTimeText(const std::string& text) {
    static const char* const kForms[] = {
        "%m/%d/%y %H:%M:%S", "%d/%m/%Y %H:%M:%S", "%d.%m.%Y %H:%M:%S", "%Y-%m-%d %H:%M:%S",
        "%d/%m/%y %H:%M:%S", "%m/%d/%Y %H:%M:%S", "%m/%d/%y",          "%d/%m/%Y",
        "%d.%m.%Y",          "%Y-%m-%d"};
    for (const char* form : kForms) {
        std::tm moment{};
        std::istringstream in(text);
        in >> std::get_time(&moment, form);
        if (in.fail() || in.peek() != std::char_traits<char>::eof())
            continue;
        // -1 lets mktime decide for itself whether daylight saving time was in effect at that
        // moment.
        moment.tm_isdst = -1;
        std::tm normalized = moment;
        const std::time_t seconds = std::mktime(&normalized);
        if (seconds != -1 && platform::DateTimeText(normalized) == text)
            return seconds;
    }
    return std::nullopt;
}

// Every damaged snapshot is reported as skipped and is left out of listing.snapshots, while
// staying in listing.damaged for later messages.
history::Listing ListSnapshots(const history::Store& store, std::FILE* err) {
    history::Listing listing = store.List();
    for (const history::DamagedSnapshot& damaged : listing.damaged)
        std::fprintf(err, "varnhold-cli: %s; it is skipped\n", Printable(damaged.message).c_str());
    return listing;
}

// ": every one is damaged (a, b, ...)" for a history whose snapshots are all damaged.
namespace {
// Names up to 10 damaged snapshots, then counts the rest: 13 give ten names and "and 3 more". With
// none, the text is empty and the message ends after "in its history".
std::string DamagedNamed(const std::vector<history::DamagedSnapshot>& damaged) {
    if (damaged.empty())
        return {};
    std::string text = ": every one is damaged (";
    for (std::size_t i = 0; i < damaged.size() && i < kMostNamed; ++i)
        text += (i > 0 ? ", " : "") + Printable(damaged[i].name);
    if (damaged.size() > kMostNamed)
        text += " and " + std::to_string(damaged.size() - kMostNamed) + " more";
    return text + ")";
}

} // namespace

// The loop ends only when `read` returns or no snapshots remain, so each retry depends on
// SetAsideDamaged taking the damaged snapshot out of listing.snapshots. Every snapshot it sets
// aside is reported as skipped before `read` runs again.
void ReadSettingDamagedAside(const history::Store& store, history::Listing& listing, char letter,
                             std::FILE* err, const std::function<void()>& read) {
    for (;;) {
        if (listing.snapshots.empty())
            throw std::runtime_error("drive " + std::string(1, letter) +
                                     " has no snapshots in its history" +
                                     DamagedNamed(listing.damaged));
        try {
            read();
            return;
        } catch (const history::DamagedInSeries& damaged) {
            for (const history::DamagedSnapshot& skipped : history::SetAsideDamaged(
                     listing, {damaged.Name(), damaged.what()}, store.Folder()))
                std::fprintf(err, "varnhold-cli: %s; it is skipped\n",
                             Printable(skipped.message).c_str());
        }
    }
}

// Any failure to record is reported and swallowed, so a walk still succeeds when its history
// cannot be written.
void RecordWalk(const Context& context, char letter, const TDataBase& base, std::FILE* err) {
    try {
        const history::Outcome outcome =
            history::RecordWalk(context.places, *context.drives, letter, base, std::time(nullptr));
        for (const std::string& note : outcome.notes)
            std::fprintf(err, "varnhold-cli: history: %s\n", Printable(note).c_str());
    } catch (const std::exception& error) {
        std::fprintf(err, "varnhold-cli: the walk was not added to the history: %s\n",
                     Printable(error.what()).c_str());
    }
}

// A DRIVE@WHEN text loads that snapshot from the drive's history; anything else is a file path,
// made absolute, that must exist.
std::unique_ptr<TDataBase> LoadBaseOrSnapshot(const Context& context, const std::string& name,
                                              std::FILE* err) {
    if (const std::optional<Reference> reference = ParseReference(name))
        return LoadReference(context, *reference, name, err);
    return TDataBase::CreateLoad(platform::AbsolutePath(name), TDataBase::IfMissing::Fail);
}

// The second word picks import or prune; otherwise "history" takes exactly one operand, the drive.
void RunHistory(const Context& context, const CommandLine& line, const Sink& out, std::FILE* err,
                database::Measure measure) {
    const std::vector<std::string>& args = line.words;
    if (args.size() >= 2 && args[1] == "import")
        return ImportFiles(context, line, out, err);
    if (args.size() >= 2 && args[1] == "prune")
        return Prune(context, line, out, err);
    const bool json = line.json, byOwner = line.byOwner;
    const std::vector<std::string> positional(args.begin() + 1, args.end());
    if (positional.size() != 1)
        throw UsageError("history: expected DRIVE [--by-owner] [--json], import DRIVE "
                         "FILE... or prune DRIVE");
    const char letter = DriveOperand(positional[0]);
    const history::Store store(context.places.HistoryFolder(letter));
    history::Listing listing = ListSnapshots(store, err);
    // The owner listing reads the snapshots' contents, so it runs through ReadSettingDamagedAside.
    // The plain listings use only the headers the store already read.
    if (byOwner)
        return ReadSettingDamagedAside(store, listing, letter, err, [&] {
            ListOwners(store, listing.snapshots, {letter, 0, json}, measure, out, err);
        });
    if (json)
        ListJson(listing.snapshots, out);
    else
        ListText(listing.snapshots, out);
}

// Expects {"export", DRIVE@WHEN}. With -o the target is checked before the snapshot is loaded, so
// a bad output path fails before any loading. The snapshot is saved to the file, or otherwise
// written as text to `out`.
void RunExport(const Context& context, const CommandLine& line, const Sink& out, std::FILE* err) {
    const std::vector<std::string>& args = line.words;
    const bool toFile = line.output.has_value();
    if (args.size() != 2)
        throw UsageError("export: expected DRIVE@WHEN [-o FILE]");
    const std::optional<Reference> reference = ParseReference(args[1]);
    if (!reference)
        throw UsageError("export: not a snapshot: " + Printable(args[1]) +
                         " (DRIVE@WHEN, such as c@last)");
    const std::string file = toFile ? platform::AbsolutePath(*line.output) : "";
    if (toFile)
        platform::AtomicFileWriter::CheckTarget(file);
    const std::unique_ptr<TDataBase> base = LoadReference(context, *reference, args[1], err);
    if (toFile)
        base->SaveToFile(file);
    else
        base->WriteText(out);
}

} // namespace cli
