#include "cli/Cli.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "cli/Browser.h"
#include "cli/CommandLine.h"
#include "cli/DriveLinks.h"
#include "cli/History.h"
#include "cli/Monitoring.h"
#include "cli/Nagios.h"
#include "cli/Prometheus.h"
#include "cli/ReportOutput.h"
#include "cli/Trend.h"
#include "cli/WalkWatch.h"
#include "database/DriveExclusions.h"
#include "database/TDataBase.h"
#include "database/UnreadableIndex.h"
#include "history/Columns.h"
#include "history/History.h"
#include "platform/AtomicFileWriter.h"
#include "platform/Platform.h"
#include "report/ChangeTree.h"
#include "report/FileChanges.h"
#include "report/Report.h"
#include "report/Subtrees.h"
#include "util/ByteCounts.h"
#include "util/TCFile.h"

#ifdef VARNHOLD_TERMINAL_BROWSER
#include "cli/BrowseTerminal.h"
#endif

namespace cli {

namespace {
constexpr const char* kUsageText =
    "usage: varnhold-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "  drives                       present drives: letter, tab, root folder\n"
#ifndef _WIN32
    "  drives add DRIVE FOLDER      make DRIVE stand for FOLDER (c: in place of /)\n"
    "  drives remove DRIVE          forget what DRIVE stands for\n"
#endif
    "  scan DRIVE [-o FILE]         walk the drive; write its database to FILE (or stdout)\n"
    "       [--prometheus FILE]\n"
    "  diff BASELINE CURRENT [REPORT OPTIONS]\n"
    "                               the report rows comparing two database files\n"
    "  check DRIVE [REPORT OPTIONS] [MONITORING OPTIONS]\n"
    "                               walk the drive; its changes since its baseline (without\n"
    "                               one, it fails before walking)\n"
    "  save-default DRIVE [FILE]    make FILE (or a fresh walk) the drive's baseline; a FILE\n"
    "                               of another drive is refused\n"
#ifdef VARNHOLD_TERMINAL_BROWSER
    "  browse DRIVE [A [B]]         walk through the change on the terminal, a folder level\n"
    "                               at a time: from A (default: the baseline) to B (default:\n"
    "                               a fresh walk); A and B are database files or snapshots.\n"
    "                               ? shows its keys\n"
#endif
    // clang-format off
    VARNHOLD_HISTORY_USAGE
    VARNHOLD_TREND_USAGE
    // clang-format on
    "  --allow-unreadable           (with scan, check, save-default) folders that could not\n"
    "                               be read are counted in one line, not named; status 0\n"
    "  --disk-usage                 count the bytes files occupy on the disk, a file with\n"
    "                               several names once (with scan, save-default: the drive's\n"
    "                               count from then on, which its baseline keeps)\n"
    "  --apparent-size              count the files' lengths (a drive's count until its\n"
    "                               baseline says otherwise)\n"
#ifdef _WIN32
    "  --owners                     (with scan, check, save-default) also read each file's\n"
    "                               owner, for --by-owner and the history's owners: a request\n"
    "                               per file, so the walk takes longer (check --by-owner reads\n"
    "                               them without it)\n"
#endif
    "  --exclude PATTERN            (with scan, check, save-default; again for more) leave out\n"
    "                               the folders PATTERN matches, in the syntax of .gitignore\n"
    "                               files, besides those of the drive's ignore file\n"
    "  --exclude-from FILE          (likewise) leave out the folders of FILE's patterns\n"
    "  --help                       this text\n"
    "  --version                    the program's version\n"
    "\n"
    "Report options:\n"
    "  --json                       one JSON document instead of text rows\n"
    "  --bytes                      changes as plain signed integers (+73400320)\n"
    "  --human                      changes as a person reads them (+2.1 GiB, -340 KiB)\n"
    "  --host-paths                 each folder as its path on disk (/usr/share/man)\n"
    "  --min-change SIZE            leave out folders that changed by less than SIZE; one\n"
    "                               line (JSON: hidden_folders, hidden_change) counts them\n"
    "  --depth N                    rows for the folders at most N levels below the drive's\n"
    "                               root, each with the change of its whole subtree\n"
    "  --fail-if-grown SIZE         exit with 4 when the total grew by more than SIZE\n"
    "  --by-owner                   the owners whose bytes changed, largest change first,\n"
    "                               instead of the folders; with --depth 1 or 2 also per\n"
    "                               folder below the drive's root\n"
    "  --sort ORDER                 the rows by change (the largest growth first), -change\n"
    "                               (the largest shrink first), path, or size (the largest\n"
    "                               folder now first); without it, in the comparison's order\n"
    "  --gone                       also list the folders gone that held no bytes, and mark\n"
    "                               each gone folder with a third field, gone (JSON marks\n"
    "                               them with \"gone\": true always)\n"
    "  --files                      under each folder, its largest files that are new, gone,\n"
    "                               grown or shrunk, and one line for the rest of its files\n"
    "                               (walks and snapshots keep them; database files do not)\n"
    "  --files=since                (check) under each folder, its files on disk changed since\n"
    "                               the baseline was taken, of any size, the latest first\n"
    "SIZE is a number of bytes, or with K, M, G or T (powers of 1024): 500M, 1.5G.\n"
    "\n"
    "Monitoring options:\n"
    "  --prometheus FILE            also write the drive's figures to FILE for Prometheus'\n"
    "                               textfile collector; other drives' series in it are kept\n"
    "  --top K                      the K folders that changed most either way (default 20)\n"
    "  --nagios                     a monitoring plugin's status line and exit status instead\n"
    "                               of the rows: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN;\n"
    "                               folders that grew by more than --min-change (default\n"
    "                               100M) are counted\n"
    "  --warning RANGE, --critical RANGE\n"
    "                               the drive's change that warns or is critical, as plugins\n"
    "                               take ranges: 10G (above 10G or below 0), 10G: (below 10G),\n"
    "                               ~:10G (above 10G), @1G:2G (from 1G to 2G)\n"
    "  --unreadable-is-warning      folders that could not be read give at least WARNING\n"
    "  --summary                    one line of the drive's change instead of the rows, for\n"
    "                               a daily run whose output goes to a log\n"
    "\n"
    "DRIVE is a letter, with or without a colon (c or c:).\n"
    // clang-format off
    VARNHOLD_SNAPSHOT_USAGE
// clang-format on
#ifdef _WIN32
    "Drives are the machine's drive letters. A portable copy (one beside a file named\n"
    "portable, as the zip is) keeps baselines in default\\ beside the program; an installed\n"
    "copy keeps them per user, in %LOCALAPPDATA%\\Varnhold\\default\\.\n"
#else
    "Drive c is the root folder /; \"drives add\" adds drives or moves c. A portable copy (one\n"
    "beside a file named portable, as a build is) keeps baselines in default/ and drive links\n"
    "in drives/ beside the program; an installed copy keeps them per user, in\n"
    "$XDG_DATA_HOME/varnhold/default/ and $XDG_CONFIG_HOME/varnhold/drives/.\n"
#endif
    "\n"
    "Exit status: 0 done; 1 failed; 2 usage error; 3 done, but some folders could not be\n"
    "read (each named on stderr; they count 0 bytes); 4 the total grew by more than\n"
    "--fail-if-grown allows (before 3).\n";

// A failure of the command itself, shown as one line and exit status 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
class Output {
public:
    explicit Output(std::FILE* stream) : stream_(stream) {}
    void Write(std::string_view text) {
        if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size())
            Fail();
    }
    void Finish() {
        if (std::fflush(stream_) != 0 || std::ferror(stream_))
            Fail();
    }

private:
    [[noreturn]] void Fail() {
        throw Failure(platform::FileFailure("write", "standard output", errno));
    }
    std::FILE* stream_;
};

void Expect(const std::vector<std::string>& args, std::size_t least, std::size_t most) {
    if (args.size() < least + 1)
        throw UsageError(args[0] + ": missing argument");
    if (args.size() > most + 1)
        throw UsageError(args[0] + ": too many arguments");
}

// Report options that say two things at once.
void CheckReport(const std::string& command, const ReportRequest& report) {
    if (report.options.bytes && report.options.human)
        throw UsageError(command + ": --bytes and --human are two forms of one figure; give one");
    if (report.byOwner && (report.files || report.failIfGrown || report.options.minChange ||
                           report.options.gone || report.order != RowOrder::Report))
        throw UsageError(command + ": --by-owner takes no --files, --fail-if-grown, "
                                   "--min-change, --gone or --sort");
    if ((report.files || report.filesSince) && report.depth)
        throw UsageError(command + ": --files lists the files of each folder; --depth sums "
                                   "subtrees: give one");
    if (report.filesSince && command != "check")
        throw UsageError(command + ": --files=since lists the files on disk changed since the "
                                   "baseline; only check walks the disk");
    if (report.byOwner && report.filesSince)
        throw UsageError(command + ": --by-owner takes no --files=since");
}

// Monitoring options that say two things at once.
void CheckMonitor(const MonitorOptions& options) {
    if (options.summary && options.nagios)
        throw UsageError("--summary and --nagios are two outputs; give one");
    if (!options.nagios && (options.warning || options.critical || options.unreadableIsWarning))
        throw UsageError("--warning, --critical and --unreadable-is-warning go with --nagios");
    if (options.prometheusFile) // refused now rather than after a long walk
        platform::AtomicFileWriter::CheckTarget(*options.prometheusFile);
}

// The patterns of --exclude and of the files of --exclude-from, in the order given; refused now
// rather than after a long walk.
std::vector<std::string> ExclusionPatterns(const CommandLine& line) {
    std::vector<std::string> patterns;
    for (const CommandLine::Exclusion& exclusion : line.exclusions) {
        if (!exclusion.fromFile) {
            patterns.push_back(exclusion.text);
            continue;
        }
        const std::vector<std::string> lines = database::ReadPatternFile(exclusion.text);
        patterns.insert(patterns.end(), lines.begin(), lines.end());
    }
    try {
        (void)database::Exclusions(patterns, database::Exclusions::LetterCase::Exact);
    } catch (const std::invalid_argument& error) {
        throw UsageError(line.words.front() + ": " + error.what());
    }
    return patterns;
}

// The folders a walk could not read: named on stderr, at most kMostNamed of them, so that a
// user's first walk of a whole drive (where /root, /proc's kin and other users' folders are
// closed) names a few and counts the rest rather than filling the screen.
constexpr std::size_t kMostNamed = 5;

class Command {
public:
    Command(const Context& context, Output& out, std::FILE* err)
        : context_(context), out_(out), err_(err) {}

    int Dispatch(const CommandLine& line) {
        if (line.help)
            out_.Write(kUsageText);
        else if (line.version)
            out_.Write("varnhold-cli " VARNHOLD_VERSION "\n");
        else
            Run(line);
        out_.Finish();
        if (pluginState_)
            return static_cast<int>(*pluginState_);
        if (grown_)
            return kGrown;
        return incomplete_ ? kIncomplete : kSuccess;
    }

private:
    void Run(const CommandLine& line) {
        const std::vector<std::string>& args = line.words;
        if (args.empty())
            throw UsageError("no command given");
        noHistory_ = line.noHistory;
        allowUnreadable_ = line.allowUnreadable;
        // Owners compared need owners read, wherever reading them costs a request per file.
        askOwners_ = line.askOwners || line.report.byOwner;
        measure_ = line.measure;
        const std::string& command = args[0];
        const bool walks = command == "scan" || command == "check" ||
                           (command == "save-default" && args.size() <= 2) ||
                           (command == "browse" && args.size() <= 3);
        if (!line.exclusions.empty() && !walks)
            throw UsageError(command + ": --exclude and --exclude-from are for a walk (scan, "
                                       "check, save-default without a file, browse without B)");
        exclusions_ = ExclusionPatterns(line);
        if (command == "drives")
            Drives(args);
        else if (command == "scan")
            Scan(args, line);
        else if (command == "diff" || command == "check")
            Compare(args, line);
        else if (command == "save-default")
            SaveDefault(args);
        else if (command == "browse")
            Browse(args);
        else
            History(line);
    }

    // The count of a drive's new bases: the one asked for, else its baseline's, else lengths.
    [[nodiscard]] database::Measure DriveMeasure(char letter) const {
        if (measure_)
            return *measure_;
        return TDataBase::MeasureOfFile(context_.places.BaselinePath(letter))
            .value_or(database::Measure::Length);
    }

    // `expected`: the folders the walk is likely to find (its baseline's), for its progress.
    std::unique_ptr<TDataBase> ScanDrive(char letter, std::uint64_t expected = 0) {
        database::WalkProgress progress;
        TDataBase::ScanOptions options;
        options.source = context_.folders;
        options.progress = &progress;
        options.askOwners = askOwners_;
        options.exclusions = database::DriveExclusions(
            context_.places, letter, context_.drives->Root(letter).value_or(""), exclusions_);
        std::unique_ptr<TDataBase> base;
        const auto started = std::chrono::steady_clock::now();
        {
            const WalkWatch watch(progress, context_.progress, expected);
            base = TDataBase::CreateScan(RootOf(letter), *context_.drives, options);
        }
        walkSeconds_ =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        walkEnded_ = std::time(nullptr);
        // Ctrl+C while the walk handed on its last entries stops it all the same.
        if (progress.cancel)
            throw database::WalkCancelled();
        TellUnreadable(*base);
        if (!noHistory_)
            RecordWalk(context_, letter, *base, err_);
        return base;
    }

    void History(const CommandLine& line) {
        const std::vector<std::string>& args = line.words;
        const Sink out = [this](std::string_view text) {
            out_.Write(text);
        };
        if (args[0] == "history")
            RunHistory(context_, line, out, err_, HistoryMeasure(args));
        else if (args[0] == "trend")
            RunTrend(context_, line, out, err_, HistoryMeasure(args));
        else
            RunExport(context_, line, out, err_);
    }

    // The drive's count, where a history command names a drive; it refuses what does not.
    [[nodiscard]] database::Measure HistoryMeasure(const std::vector<std::string>& args) const {
        const std::optional<char> letter =
            args.size() > 1 ? TCFile::DriveLetterOf(args[1]) : std::nullopt;
        if (measure_ || !letter)
            return measure_.value_or(database::Measure::Length);
        return DriveMeasure(*letter);
    }

    // The folders of the drive's baseline, when a person watches the progress.
    std::uint64_t BaselineFolders(char letter) const {
        if (context_.progress == nullptr)
            return 0;
        try {
            return TDataBase::CreateLoad(context_.places.BaselinePath(letter))->size();
        } catch (const std::exception&) {
            return 0; // a baseline that cannot be read only costs the share
        }
    }

    // The output is complete, but these folders count 0: the user must know which and why.
    void TellUnreadable(const TDataBase& base) {
        const auto& unreadable = base.Unreadable();
        if (unreadable.empty())
            return;
        if (allowUnreadable_) {
            std::fprintf(err_, "varnhold-cli: %zu %s could not be read; %s 0 bytes\n",
                         unreadable.size(), unreadable.size() == 1 ? "folder" : "folders",
                         unreadable.size() == 1 ? "it counts" : "they count");
            return;
        }
        incomplete_ = true;
        for (std::size_t i = 0; i < unreadable.size() && i < kMostNamed; ++i) {
            const database::UnreadableFolder& folder = unreadable[i];
            const std::string what =
                database::DescribeFolder(Printable(folder.path), Printable(folder.hostPath));
            std::fprintf(err_, "varnhold-cli: %s\n",
                         platform::FileFailure("read", what, folder.error).c_str());
        }
        if (unreadable.size() > kMostNamed)
            std::fprintf(err_,
                         "varnhold-cli: %zu more folders could not be read; they count 0 bytes "
                         "(--allow-unreadable counts them in one line, with exit status 0)\n",
                         unreadable.size() - kMostNamed);
    }

    void Drives(const std::vector<std::string>& args) {
#ifdef _WIN32
        // The drives are the machine's drive letters: there are no links to make or remove.
        if (args.size() > 1 && (args[1] == "add" || args[1] == "remove"))
            throw UsageError("drives: the drives are this machine's drive letters; they take no "
                             "add or remove");
#else
        const std::string& drivesFolder = context_.places.drivesFolder;
        if (args.size() == 4 && args[1] == "add") {
            const char letter = DriveOperand(args[2]);
            const std::string folder = platform::AbsolutePath(args[3]);
            AddDriveLink(drivesFolder, letter, folder);
            return out_.Write("drive " + std::string(1, letter) + " is " + Printable(folder) +
                              "\n");
        }
        if (args.size() == 3 && args[1] == "remove") {
            const char letter = DriveOperand(args[2]);
            RemoveDriveLink(drivesFolder, letter);
            return out_.Write("drive " + std::string(1, letter) +
                              (letter == 'c' ? " is / again\n" : " is removed\n"));
        }
        if (args.size() > 1 && (args[1] == "add" || args[1] == "remove"))
            throw UsageError("drives: expected add DRIVE FOLDER or remove DRIVE");
#endif
        Expect(args, 0, 0);
        for (char letter : TCFile::GetDrives(*context_.drives)) {
            const auto root = context_.drives->Root(letter);
            std::error_code error;
            const auto real = std::filesystem::canonical(root.value_or(""), error);
            out_.Write(std::string(1, letter) + "\t" +
                       Printable(error ? root.value_or("") : real.string()) + "\n");
        }
    }

    void Scan(const std::vector<std::string>& args, const CommandLine& line) {
        const MonitorOptions& monitor = line.monitor;
        CheckMonitor(monitor);
        if (monitor.nagios || monitor.summary)
            throw UsageError("scan: --nagios and --summary are for check");
        if (args.size() != 2)
            throw UsageError("scan: expected DRIVE [-o FILE]");
        const char letter = DriveOperand(args[1]);
        std::optional<std::string> file;
        if (line.output)
            file = platform::AbsolutePath(*line.output);
        if (file) // refused now rather than after a long walk
            platform::AtomicFileWriter::CheckTarget(*file);
        const auto base = ScanDrive(letter, BaselineFolders(letter));
        base->UseMeasure(DriveMeasure(letter));
        if (file)
            base->SaveToFile(*file);
        else
            base->WriteText([this](std::string_view text) { out_.Write(text); });
        if (monitor.prometheusFile)
            WritePrometheusFile(*monitor.prometheusFile, Reading(letter, *base));
    }

    DriveReading Reading(char letter, const TDataBase& walked) const {
        return ReadDrive(letter, context_.drives->Root(letter).value_or(""), walked, walkEnded_,
                         walkSeconds_);
    }

    // check for a monitoring system: the plugin's lines, the metrics file, or both.
    void Monitor(char letter, const TDataBase& baseline, const TDataBase& current,
                 const report::KeptChanges& kept, const MonitorOptions& monitor,
                 const ReportRequest& report) {
        DriveReading reading = Reading(letter, current);
        reading.comparison =
            ComparisonOf(kept, baseline, current, context_.drives->Root(letter).value_or(""),
                         context_.places.BaselinePath(letter), monitor.top);
        if (monitor.prometheusFile)
            WritePrometheusFile(*monitor.prometheusFile, reading);
        constexpr std::int64_t kGrewPast = std::int64_t{100} << 20;
        const std::int64_t grewPast =
            report.options.minChange > 0 ? report.options.minChange : kGrewPast;
        if (monitor.summary)
            out_.Write(ChangeSummary(reading, grewPast) + "\n");
        if (!monitor.nagios)
            return;
        const PluginReport plugin = MakePluginReport(reading, monitor, grewPast);
        out_.Write(plugin.text);
        pluginState_ = plugin.state;
    }

    // diff BASELINE CURRENT and check DRIVE, with the report options.
    void Compare(const std::vector<std::string>& args, const CommandLine& line) {
        const MonitorOptions& monitor = line.monitor;
        CheckMonitor(monitor);
        ReportRequest report = line.report;
        CheckReport(args[0], report);
        if (args[0] == "diff" && monitor.Any())
            throw UsageError("diff: --prometheus, --nagios and --summary are for check");
        if (report.byOwner && monitor.Any())
            throw UsageError(args[0] + ": --by-owner writes its own rows; it takes no "
                                       "--prometheus, --nagios or --summary");
        if (monitor.nagios && (report.options.json || report.failIfGrown))
            throw UsageError("check: --nagios takes no --json or --fail-if-grown");
        if (monitor.summary && (report.options.json || report.depth))
            throw UsageError("check: --summary takes no --json or --depth");
        std::unique_ptr<TDataBase> baseline, current;
        if (args[0] == "diff") {
            Expect(args, 2, 2);
            // The two files are read at once, one on a thread of its own: reading is most of
            // the work, and the command line has no window that the other thread could keep
            // waiting.
            auto pendingCurrent =
                std::async(std::launch::async, [this, &args] { return LoadNamedFile(args[2]); });
            baseline = LoadNamedFile(args[1]);
            current = pendingCurrent.get();
            WarnIfDrivesDiffer(*baseline, *current, args);
            CountAlike(*baseline, *current, Printable(args[1]), Printable(args[2]));
        } else {
            Expect(args, 1, 1);
            const char letter = DriveOperand(args[1]);
            baseline = LoadBaselineOrFail(letter);
            if (report.files || report.byOwner)
                baseline = WithKeptFiles(letter, std::move(baseline));
            if (report.filesSince)
                report.since = BaselineMoment(letter, *baseline);
            // Refused before the walk: a baseline of the other count cannot answer.
            if (measure_ && !baseline->Holds(*measure_))
                throw Failure(BaselineCountText(letter, *baseline));
            current = ScanDrive(letter, baseline->size());
            CountAlike(*baseline, *current, "the baseline of drive " + std::string{letter, ':'},
                       "the walk");
        }
        if (report.byOwner)
            return WriteOwners(*baseline, *current, report);
        // Folders gone that held nothing are no change: the monitoring figures never count them,
        // and only a report asked to list them (--gone) compares for them.
        const report::EmptyOneSide empty =
            report.options.gone ? report::EmptyOneSide::Gone : report::EmptyOneSide::LeftOut;
        const ChangeSource compare = [&](const report::ChangeVisitor& visit,
                                         std::uint64_t* excluded) {
            return report::VisitChanges(*baseline, *current, visit, excluded, empty);
        };
        std::optional<std::int64_t> total;
        if (monitor.Any()) {
            // The monitoring figures go out before the report, so the changes are kept for both.
            const report::KeptChanges kept = report::KeepChanges(*baseline, *current);
            Monitor(DriveOperand(args[1]), *baseline, *current, kept, monitor, report);
            total = kept.total;
            const ChangeSource keptChanges = [&](const report::ChangeVisitor& visit,
                                                 std::uint64_t* excluded) {
                return report::VisitKept(kept, *baseline, *current, visit, excluded);
            };
            if (!monitor.nagios && !monitor.summary)
                WriteReport(*baseline, *current, report,
                            report.options.gone ? compare : keptChanges);
        } else {
            total = WriteReport(*baseline, *current, report, compare);
        }
        grown_ = report.failIfGrown && total.value_or(0) > *report.failIfGrown;
    }

    void CountAlike(TDataBase& baseline, TDataBase& current, const std::string& baselineName,
                    const std::string& currentName) const {
        try {
            report::CountAlike(baseline, current, measure_, baselineName, currentName);
        } catch (const report::CountMismatch& mismatch) {
            throw Failure(mismatch.what());
        }
    }

    [[nodiscard]] std::string BaselineCountText(char letter, const TDataBase& baseline) const {
        const std::string drive(1, letter);
        return "the baseline of drive " + drive + ": (" +
               Printable(context_.places.BaselinePath(letter)) + ") counts " +
               std::string(database::MeasureName(baseline.Measure())) + ", not " +
               std::string(database::MeasureName(*measure_)) +
               "; make a baseline of that count with `varnhold-cli save-default " + drive + " " +
               (*measure_ == database::Measure::Disk ? "--disk-usage" : "--apparent-size") + "`";
    }

    // A database file keeps no files; the history's snapshot of the walk the baseline was saved
    // from does. That snapshot stands in for the baseline where there is one: the same walk,
    // the same folders and time.
    std::unique_ptr<TDataBase> WithKeptFiles(char letter, std::unique_ptr<TDataBase> baseline) {
        std::unique_ptr<TDataBase> walked = history::SnapshotOfWalk(
            history::Store(context_.places.HistoryFolder(letter)), *baseline);
        return walked != nullptr ? std::move(walked) : std::move(baseline);
    }

    // When the baseline was taken: its walk's start where the base knows it, else the moment its
    // time line gives, else the time its file was written.
    [[nodiscard]] std::int64_t BaselineMoment(char letter, const TDataBase& baseline) const {
        if (const std::optional<std::int64_t> moment = baseline.Moment())
            return *moment;
        if (const std::optional<std::time_t> moment = MomentOfTimeText(baseline.TimeText()))
            return *moment;
        return platform::Probe(context_.places.BaselinePath(letter)).modified;
    }

    // Refused before the walk, which may take long: without a baseline there is nothing to
    // compare with, and an empty report would pass for a drive where nothing changed.
    std::unique_ptr<TDataBase> LoadBaselineOrFail(char letter) {
        auto baseline = TDataBase::CreateLoad(context_.places.BaselinePath(letter));
        // A drive that is not present fails the walk at once, with its own message.
        const bool present = context_.drives->Root(letter).has_value();
        // The folder looked in is named: a service run without HOME, or as another user, looks
        // in another user's folder than the one the baseline was saved to.
        if (baseline->size() == 0 && present)
            throw Failure("drive " + std::string{letter, ':'} + " has no baseline in " +
                          context_.places.baselineFolder + ": save one with `varnhold-cli " +
                          "save-default " + std::string(1, letter) + "`");
        return baseline;
    }

    // Bases of two drives share no folder, so every folder would show as changed.
    void WarnIfDrivesDiffer(const TDataBase& baseline, const TDataBase& current,
                            const std::vector<std::string>& args) {
        const std::optional<char> from = report::DriveOf(baseline), to = report::DriveOf(current);
        if (from && to && *from != *to)
            std::fprintf(err_,
                         "varnhold-cli: warning: %s is a base of drive %c, %s of drive %c; "
                         "their folders cannot pair\n",
                         Printable(args[1]).c_str(), *from, Printable(args[2]).c_str(), *to);
    }

    // Where a report's changed folders come from: handed to a visitor, the total returned, and
    // the folders left out of one side by exclusions counted.
    using ChangeSource = std::function<std::optional<std::int64_t>(const report::ChangeVisitor&,
                                                                   std::uint64_t* excludedOneSide)>;

    // Writes each changed folder as `changes` hands it on, or with --depth, the subtrees they
    // add up to; returns the total. In the comparison's order the rows go out as they come;
    // --sort keeps them first, and orders them.
    std::optional<std::int64_t> WriteReport(const TDataBase& baseline, const TDataBase& current,
                                            const ReportRequest& report,
                                            const ChangeSource& changes) {
        const std::unique_ptr<ReportWriter> writer = MakeWriter(baseline, current, report.options);
        // The heading goes first; only an empty baseline has none, and no rows either.
        if (baseline.size() != 0)
            writer->Heading(report::HeadingCaption(baseline.TimeText()));
        const bool files = !report.depth && report.files && FilesKept(baseline, current);
        const PathOnDiskFn pathOnDisk = report.filesSince ? PathOnDisk() : PathOnDiskFn{};
        const auto writeRow = [&](std::string_view folder, std::int64_t change, bool gone,
                                  const report::FolderRef& ref) {
            writer->Folder(folder, change, gone);
            if (files)
                WriteFiles(*writer, baseline, current, ref);
            else if (pathOnDisk && (ref.inCurrent || ref.paired != report::FolderRef::kUnpaired))
                writer->ModifiedFiles(FilesChangedIn(folder, report.since, pathOnDisk),
                                      baseline.Measure());
        };
        // A folder below one the walk could not read is not known to be gone: it was not seen.
        const database::UnreadableIndex unreadable(current.Unreadable());
        const auto gone = [&unreadable](const report::ChangedFolder& folder) {
            return folder.Gone() && !unreadable.Covers(folder.path);
        };
        // Only a folder gone is listed without a change.
        const auto listed = [&gone](const report::ChangedFolder& folder) {
            return folder.change != 0 || gone(folder);
        };
        std::optional<std::int64_t> total;
        std::uint64_t excludedOneSide = 0;
        std::vector<OrderedRow> kept;
        if (report.depth) {
            report::SubtreeTotals subtrees(*report.depth);
            total = changes(
                [&](const report::ChangedFolder& folder) {
                    subtrees.Add(folder.path, folder.change, gone(folder));
                },
                &excludedOneSide);
            for (report::Row& row : subtrees.Rows())
                kept.push_back({std::move(row.caption), row.change.value_or(0), 0, row.gone, {}});
            if (report.order == RowOrder::Size)
                AddSubtreeSizes(kept, baseline, current, *report.depth);
        } else if (report.order != RowOrder::Report) {
            const platform::LargeVector<TDataBase::Count>& sizes =
                current.Sizes(baseline.Measure());
            total = changes(
                [&](const report::ChangedFolder& folder) {
                    if (!listed(folder))
                        return;
                    const std::size_t now =
                        folder.ref.inCurrent ? folder.ref.entry : folder.ref.paired;
                    const std::int64_t size = now == report::FolderRef::kUnpaired ? 0 : sizes[now];
                    kept.push_back(
                        {std::string(folder.path), folder.change, size, gone(folder), folder.ref});
                },
                &excludedOneSide);
        } else {
            total = changes(
                [&](const report::ChangedFolder& folder) {
                    if (listed(folder))
                        writeRow(folder.path, folder.change, gone(folder), folder.ref);
                },
                &excludedOneSide);
        }
        SortRows(kept, report.order);
        for (const OrderedRow& row : kept)
            writeRow(row.folder, row.change, row.gone, row.ref);
        writer->ExcludedOneSide(excludedOneSide);
        writer->End(total.value_or(0));
        return total;
    }

    // The files behind the change of the folder `ref` names, from both bases' kept files.
    static void WriteFiles(ReportWriter& writer, const TDataBase& baseline,
                           const TDataBase& current, const report::FolderRef& ref) {
        const std::optional<std::size_t> before =
            ref.inCurrent ? std::nullopt : std::optional<std::size_t>(ref.entry);
        const std::size_t paired = ref.inCurrent ? ref.entry : ref.paired;
        const std::optional<std::size_t> after = paired != report::FolderRef::kUnpaired
                                                     ? std::optional<std::size_t>(paired)
                                                     : std::nullopt;
        if (const auto files =
                report::CompareFiles(baseline, before, current, after, baseline.Measure()))
            writer.Files(*files);
    }

    // Each subtree row's bytes in the current base: its folder's and those of every folder
    // below it, for --sort size with --depth.
    static void AddSubtreeSizes(std::vector<OrderedRow>& rows, const TDataBase& baseline,
                                const TDataBase& current, int depth) {
        report::SubtreeTotals sizes(depth);
        const platform::LargeVector<TDataBase::Count>& counts = current.Sizes(baseline.Measure());
        TFolderList::PathWriter paths(current.Folders());
        for (std::size_t i = 0; i < current.size(); ++i)
            sizes.Add(paths.Path(i), counts[i]);
        // A row takes the baseline's writing of a folder's name where the two bases pair names
        // with case ignored; it finds its size by that name then.
        std::unordered_map<std::string, std::int64_t> bytes, folded;
        sizes.VisitChanged([&](std::string_view folder, std::int64_t size) {
            bytes.emplace(folder, size);
            folded.emplace(platform::FoldCase(folder), size);
        });
        for (OrderedRow& row : rows) {
            if (const auto exact = bytes.find(row.folder); exact != bytes.end())
                row.size = exact->second;
            else if (const auto loose = folded.find(platform::FoldCase(row.folder));
                     loose != folded.end())
                row.size = loose->second;
        }
    }

    // diff and check --by-owner: whose bytes changed, for the drive and (with --depth) the
    // folders below its root down to the depth the walks sum owners.
    void WriteOwners(const TDataBase& baseline, const TDataBase& current,
                     const ReportRequest& report) {
        for (const TDataBase* base : {&baseline, &current}) {
            const std::string which = base == &baseline ? "the baseline" : "the current base";
            if (base->Details() == nullptr)
                throw Failure(which +
                              " keeps no owners (a database file holds folders only); compare "
                              "two snapshots of the history (DRIVE@WHEN), or check a drive "
                              "whose baseline was saved from a walk");
            // Owners that were never read would all show as gone, or all as new.
            if (!base->Details()->OwnersRead())
                throw Failure(which + " keeps no owners: its walk did not read them (on Windows "
                                      "a walk reads them with --owners)");
        }
        const int depth = std::min(report.depth.value_or(0), int{database::kOwnerDepth});
        const std::vector<report::OwnerChange> changes =
            report::CompareOwners(baseline, current, baseline.Measure(), depth);
        util::CountSum total;
        for (const report::OwnerChange& change : changes) {
            if (change.folder.find('\\') == std::string::npos)
                total += change.Change();
        }
        WriteOwnerReport(changes, report::HeadingCaption(baseline.TimeText()),
                         total.Value("the drive's change"), report.options,
                         [this](std::string_view text) { out_.Write(text); });
    }

    // The files of `folder` on disk changed since `since`; a folder that cannot be listed is
    // told on stderr and lists none, while the report goes on.
    std::vector<database::ModifiedFile> FilesChangedIn(std::string_view folder, std::int64_t since,
                                                       const PathOnDiskFn& pathOnDisk) const {
        const std::optional<std::string> path = pathOnDisk(folder);
        if (!path)
            return {};
        try {
            return database::FilesModifiedSince(*path, since);
        } catch (const platform::FileError& error) {
            std::fprintf(err_, "varnhold-cli: --files=since: %s\n",
                         Printable(error.what()).c_str());
            return {};
        }
    }

    // Whether both bases kept their files; where one did not, the user learns why no files are
    // listed, and how to get them.
    bool FilesKept(const TDataBase& baseline, const TDataBase& current) const {
        for (const TDataBase* base : {&baseline, &current}) {
            if (base->Details() == nullptr) {
                std::fprintf(err_,
                             "varnhold-cli: --files: %s keeps no files (a database file holds "
                             "folders only); compare two snapshots of the history "
                             "(DRIVE@WHEN) to see them\n",
                             base == &baseline ? "the baseline" : "the current base");
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<ReportWriter> MakeWriter(const TDataBase& baseline, const TDataBase& current,
                                             const ReportOptions& options) {
        const Sink sink = [this](std::string_view text) {
            out_.Write(text);
        };
        if (!options.json)
            return TextWriter(options, sink, PathOnDisk());
        auto unreadable = std::make_shared<database::UnreadableIndex>(current.Unreadable());
        return JsonWriter(
            baseline, current, options, current.Unreadable().size(),
            [unreadable](std::string_view folder) { return unreadable->Covers(folder); },
            PathOnDisk(), sink);
    }

    // A stored folder's path on this machine, found as the window's Copy path finds it; a
    // folder that is gone is its stored names joined to its drive's root.
    [[nodiscard]] PathOnDiskFn PathOnDisk() const {
        // Each drive is looked up once a report, and the rows of one folder share its listing.
        auto drives = std::make_shared<std::map<char, std::optional<HostPaths>>>();
        return [this, drives](std::string_view folder) -> std::optional<std::string> {
            const std::optional<char> letter = TCFile::DriveLetterOf(folder.substr(0, 2));
            if (!letter)
                return std::nullopt;
            auto drive = drives->find(*letter);
            if (drive == drives->end()) {
                const std::optional<std::string> root = context_.drives->Root(*letter);
                drive = drives
                            ->emplace(*letter, root ? std::optional<HostPaths>(std::in_place, *root)
                                                    : std::nullopt)
                            .first;
            }
            if (!drive->second)
                return std::nullopt;
            return drive->second->Of(folder);
        };
    }

    // browse DRIVE [A [B]]: the change from A (the drive's baseline) to B (a fresh walk) on the
    // terminal. Refused before the walk where there is no terminal to show it on.
    void Browse(const std::vector<std::string>& args) {
#ifdef VARNHOLD_TERMINAL_BROWSER
        Expect(args, 1, 3);
        const char letter = DriveOperand(args[1]);
        if (const std::optional<std::string> problem = TerminalProblem())
            throw Failure(*problem);
        std::unique_ptr<TDataBase> baseline =
            args.size() >= 3 ? LoadNamedFile(args[2]) : LoadBaselineOrFail(letter);
        const std::string baselineName = args.size() >= 3
                                             ? Printable(args[2])
                                             : "the baseline of drive " + std::string{letter, ':'};
        // Refused before the walk, as check refuses it: A cannot answer in another count.
        if (args.size() <= 3 && measure_ && !baseline->Holds(*measure_))
            throw Failure(args.size() == 2
                              ? BaselineCountText(letter, *baseline)
                              : baselineName + " counts " +
                                    std::string(database::MeasureName(baseline->Measure())) +
                                    ", not " + std::string(database::MeasureName(*measure_)));
        std::unique_ptr<TDataBase> current =
            args.size() == 4 ? LoadNamedFile(args[3]) : ScanDrive(letter, baseline->size());
        CountAlike(*baseline, *current, baselineName,
                   args.size() == 4 ? Printable(args[3]) : std::string("the walk"));
        if (baseline->size() == 0)
            throw Failure(baselineName + " holds no folder: there is no change to show");
        Browser browser(
            report::BuildChangeTree(*baseline, *current), CountsOfBoth(*baseline, *current),
            [&](database::Measure measure) {
                baseline->UseMeasure(measure);
                current->UseMeasure(measure);
                return report::BuildChangeTree(*baseline, *current);
            },
            std::string{letter, ':'} + "  " + baseline->TimeText() + "  to  " +
                current->TimeText());
        browser.SetHistory(
            [this, letter](const std::string& folder) { return SubtreeHistory(letter, folder); });
        // The files come from the walk the baseline was saved from, read once when first asked.
        std::unique_ptr<TDataBase> walkedBaseline;
        bool lookedForWalk = false;
        browser.SetFiles([&](const std::string& folder) -> std::optional<report::FolderFiles> {
            if (baseline->Details() == nullptr && !lookedForWalk && args.size() == 2) {
                lookedForWalk = true;
                walkedBaseline = history::SnapshotOfWalk(
                    history::Store(context_.places.HistoryFolder(letter)), *baseline);
            }
            const TDataBase& before = walkedBaseline ? *walkedBaseline : *baseline;
            if (before.Details() == nullptr || current->Details() == nullptr)
                return std::nullopt;
            return report::CompareFiles(before, report::FolderIndex(before, folder), *current,
                                        report::FolderIndex(*current, folder), current->Measure());
        });
        RunTerminalBrowser(browser);
#else
        throw UsageError(args[0] + ": this build has no terminal browser");
#endif
    }

    // The file lengths of a folder's subtree in each snapshot of the drive that lists it. A
    // damaged snapshot is skipped, as the history's other readers skip it.
    [[nodiscard]] std::vector<std::int64_t> SubtreeHistory(char letter,
                                                           const std::string& folder) const {
        const history::Store store(context_.places.HistoryFolder(letter));
        std::vector<std::int64_t> bytes;
        for (const history::SeriesPoint& point :
             history::FolderSeries(store, store.List().snapshots, folder))
            if (point.own)
                bytes.push_back(point.subtree);
        return bytes;
    }

    // The counts two bases that count alike both hold, the one they count in first.
    static std::vector<database::Measure> CountsOfBoth(const TDataBase& baseline,
                                                       const TDataBase& current) {
        std::vector<database::Measure> counts{baseline.Measure()};
        for (const database::Measure other : {database::Measure::Length, database::Measure::Disk})
            if (other != counts.front() && baseline.Holds(other) && current.Holds(other))
                counts.push_back(other);
        return counts;
    }

    // The baseline is the command's work; should its report line then fail to go out, the
    // user learns both that the baseline was saved and that the line was lost.
    void SaveDefault(const std::vector<std::string>& args) {
        Expect(args, 1, 2);
        const char letter = DriveOperand(args[1]);
        const std::string target = context_.places.BaselinePath(letter);
        platform::AtomicFileWriter::CheckTarget(target);
        const database::Measure measure = DriveMeasure(letter);
        const auto base = args.size() == 3 ? LoadBaseOfDrive(letter, args[2])
                                           : ScanDrive(letter, BaselineFolders(letter));
        if (args.size() == 2 || measure_)
            if (!base->UseMeasure(measure))
                throw Failure(Printable(args[2]) + " counts " +
                              std::string(database::MeasureName(base->Measure())) + ", not " +
                              std::string(database::MeasureName(measure)) + " (nothing was saved)");
        base->SaveToFile(target);
        const std::string counting =
            base->Measure() == database::Measure::Disk ? ", counting bytes on disk" : "";
        const std::string saved = "baseline of drive " + std::string(1, letter) + " saved to " +
                                  Printable(target) + " (" + std::to_string(base->size()) +
                                  " folders" + counting + ")";
        try {
            out_.Write(saved + "\n");
            out_.Finish();
        } catch (const Failure& failure) {
            throw Failure(saved + ", but " + failure.what());
        }
    }

    // A base of another drive shares no folder with a walk of this one: as its baseline, it
    // would show every folder of the drive as changed.
    [[nodiscard]] std::unique_ptr<TDataBase> LoadBaseOfDrive(char letter,
                                                             const std::string& name) const {
        auto base = LoadNamedFile(name);
        const std::optional<char> drive = report::DriveOf(*base);
        if (drive && *drive != letter)
            throw Failure(Printable(name) + " is a base of drive " + *drive + ", not of drive " +
                          letter + "; it cannot be the baseline of drive " + letter +
                          " (nothing was saved)");
        return base;
    }

    // Unlike a baseline, a file named on the command line must be there: a typing error should
    // not pass for an empty database. A snapshot reference DRIVE@WHEN stands for a file.
    std::unique_ptr<TDataBase> LoadNamedFile(const std::string& name) const {
        return LoadBaseOrSnapshot(context_, name, err_);
    }

    static std::string RootOf(char letter) {
        return std::string(1, letter) + ":";
    }

    const Context& context_;
    Output& out_;
    std::FILE* err_;
    bool noHistory_ = false;
    bool allowUnreadable_ = false;
    bool askOwners_ = false;
    std::optional<database::Measure> measure_; // the count asked for, where one was
    std::vector<std::string> exclusions_;      // the patterns of the walk's exclusions
    bool incomplete_ = false;
    bool grown_ = false;
    std::optional<PluginState> pluginState_; // check --nagios: its exit status
    std::time_t walkEnded_ = 0;
    double walkSeconds_ = 0;
};

// As a monitoring plugin every failure is the UNKNOWN state, its reason on the status line.
int PluginUnknown(std::FILE* out, std::string_view reason) {
    const std::string line = UnknownStatus(reason);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
    return static_cast<int>(PluginState::Unknown);
}

int RunAsPlugin(const CommandLine& line, const Context& context, std::FILE* out, std::FILE* err) {
    try {
        Output output(out);
        return Command(context, output, err).Dispatch(line);
    } catch (const database::WalkCancelled&) {
        return PluginUnknown(out, "stopped before the walk was through");
    } catch (const std::bad_alloc&) {
        return PluginUnknown(out, "out of memory");
    } catch (const std::exception& error) {
        return PluginUnknown(out, error.what());
    }
}

// Whether words that cannot be read ask for a plugin's answer: a monitoring system shows a
// plugin's UNKNOWN, and would show nothing of a usage text. Words after "--" are operands.
bool AsksForPluginAnswer(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--")
            return false;
        if (arg == "--nagios" || arg.starts_with("--nagios="))
            return true;
    }
    return false;
}
} // namespace

Context Context::System() {
    Context context;
    context.places = platform::LocatePlaces(platform::SystemProgramFolder());
    context.drives = std::make_shared<platform::SystemDrives>(context.places.drivesFolder,
                                                              context.places.sharedDrivesFolder);
    return context;
}

int Run(const std::vector<std::string>& args, const Context& context, std::FILE* out,
        std::FILE* err) {
    CommandLine line;
    try {
        line = ParseCommandLine(args);
    } catch (const UsageError& error) {
        if (AsksForPluginAnswer(args))
            return PluginUnknown(out, error.what());
        std::fprintf(err, "varnhold-cli: %s\n%s", error.what(), kUsageText);
        return kUsage;
    } catch (const std::exception& error) {
        if (AsksForPluginAnswer(args))
            return PluginUnknown(out, error.what());
        std::fprintf(err, "varnhold-cli: %s\n", error.what());
        return kFailure;
    }
    if (line.monitor.nagios)
        return RunAsPlugin(line, context, out, err);
    try {
        Output output(out);
        return Command(context, output, err).Dispatch(line);
    } catch (const database::WalkCancelled&) {
        std::fprintf(err, "varnhold-cli: stopped; nothing was written\n");
        return kInterrupted;
    } catch (const UsageError& error) {
        std::fprintf(err, "varnhold-cli: %s\n%s", error.what(), kUsageText);
        return kUsage;
    } catch (const std::bad_alloc&) {
        std::fprintf(err, "varnhold-cli: out of memory\n");
        return kFailure;
    } catch (const std::exception& error) {
        std::fprintf(err, "varnhold-cli: %s\n", error.what());
        return kFailure;
    }
}

} // namespace cli
