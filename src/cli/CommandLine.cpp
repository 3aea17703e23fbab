/*
 * Turns the words of a command line into a CommandLine, using CLI11 only to split them into
 * commands, flags, operands and option texts. A Reader registers every command and option in its
 * constructor, and Read then parses, collects the command's words and operands in TakeWords, and
 * converts each option's text in TakeValues through the small helpers at the top, which throw
 * UsageError with this program's own wording. Any error, from the parser or from a helper, is
 * rethrown with the given command's name in front. ParseCommandLine builds a fresh Reader and
 * CommandLine for every call.
 */
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <deque>
#include <functional>

#include "history/Moment.h"
#include "util/TCFile.h"

namespace cli {

namespace {

// A whole number of `text`, at least `least` and at most `most`.
std::optional<std::size_t> WholeNumber(const std::string& text, std::size_t least,
                                       std::size_t most) {
    std::size_t value = 0;
    // from_chars on an unsigned type takes no sign, space or '+', so "-1" and " 5" fail; "12x"
    // stops early and is refused by the end check; a value past size_t's range gives
    // result_out_of_range and is refused too.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

std::size_t Count(const std::string& option, const std::string& text, std::size_t least) {
    // The upper bound is size_t's largest value, so only `least` limits: with least 1, "--days 0"
    // throws "--days takes a whole number of at least 1, not 0".
    if (const auto count = WholeNumber(text, least, static_cast<std::size_t>(-1)))
        return *count;
    throw UsageError(option + " takes a whole number of at least " + std::to_string(least) +
                     ", not " + Printable(text));
}

int Depth(const std::string& text) {
    if (const auto depth = WholeNumber(text, 0, kDeepest))
        return static_cast<int>(*depth);
    throw UsageError("not a number of levels: " + Printable(text) + " (0 to " +
                     std::to_string(kDeepest) + ")");
}

std::int64_t Size(const std::string& text) {
    if (const std::optional<std::int64_t> size = ParseSize(text))
        return *size;
    throw UsageError("not a size: " + Printable(text) + " (bytes, or with K, M, G or T)");
}

RowOrder Order(const std::string& text) {
    if (const std::optional<RowOrder> order = ParseRowOrder(text))
        return *order;
    throw UsageError("not an order: " + Printable(text) + " (change, -change, path or size)");
}

SizeRange Range(const std::string& text) {
    if (const std::optional<SizeRange> range = ParseSizeRange(text))
        return *range;
    throw UsageError("not a range of sizes: " + Printable(text) +
                     " (such as 10G, 10G:, ~:10G or @1G:2G)");
}

std::int64_t Moment(const std::string& text) {
    if (const std::optional<std::int64_t> moment = history::ParseIsoMoment(text))
        return *moment;
    throw UsageError("--at " + Printable(text) +
                     ": not a UTC date or date-time, such as 2024-05-01T02:00");
}

// Reads one command line into a CommandLine. The parser only takes the words apart; each
// option's value is turned into what it stands for once the parse is through, by this
// program's own rules and messages.
class Reader {
public:
    // set_help_flag() with no name removes CLI11's own help flag, so -h and --help become the
    // plain flag added in AddCommonOptions. TakeLast makes a repeated option keep its last value.
    // allow_extras leaves unknown words in remaining(), where TakeWords reports them.
    explicit Reader(CommandLine& line) : line_(line) {
        app_.set_help_flag();
        app_.allow_extras();           // unknown words are refused below, by the command's name
        app_.require_subcommand(0, 1); // a second command's name is an operand of the first
        app_.fallthrough();            // the options of every walk stand anywhere
        app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        AddCommonOptions();
        AddDrives();
        AddScan();
        AddCompare("diff");
        AddCompare("check");
        Operands(Command("save-default"));
        Operands(Command("browse"));
        AddHistory();
        AddExport();
        AddTrend();
    }

    // `args` is taken by value because it is cut at "--" and then reversed in place.
    void Read(std::vector<std::string> args) {
        // Every word after -- is an operand, even one that begins with a dash.
        std::vector<std::string> marked;
        if (const auto mark = std::find(args.begin(), args.end(), "--"); mark != args.end()) {
            marked.assign(mark + 1, args.end());
            args.erase(mark, args.end());
        }
        // A copy in the given order, kept for the ArgumentMismatch message, since `args` is
        // reversed next.
        const std::vector<std::string> given = args;
        std::reverse(args.begin(), args.end()); // the parser takes its words from the back
        try {
            app_.parse(args);
            // TakeWords runs before TakeValues, so an unknown command or option is reported ahead
            // of a bad option value.
            TakeWords(marked);
            TakeValues();
        } catch (const CLI::ArgumentMismatch&) {
            // The parser ran out of words for an option's value: the last word is that option.
            throw UsageError(Named(NeedsText(given.back())));
        } catch (const CLI::ParseError& error) {
            // UsageError thrown from an --exclude callback during the parse, or from TakeWords or
            // TakeValues, is caught in the next clause and gets the same command-name prefix.
            throw UsageError(Named(error.what()));
        } catch (const UsageError& error) {
            throw UsageError(Named(error.what()));
        }
    }

private:
    // Each command's help flag is removed too, leaving -h to the one flag on the top-level app.
    CLI::App* Command(const char* name, CLI::App* parent = nullptr) {
        CLI::App* command = (parent != nullptr ? parent : &app_)->add_subcommand(name);
        command->set_help_flag();
        return command;
    }

    // Every command binds its operands to the same vector; only one command, with at most one
    // subcommand, is taken per line.
    void Operands(CLI::App* command) { command->add_option("operands", operands_); }

    void Flag(CLI::App* command, const char* name, bool& value) { command->add_flag(name, value); }

    // An option with a value, applied once the parse is through; `what` names the value in the
    // message when it is missing.
    void Value(CLI::App* command, const std::string& name, const char* what,
               std::function<void(const std::string&)> apply) {
        // The option only stores raw text; `apply` runs in TakeValues once the whole line has
        // parsed. pending_ is a deque because `pending.text` is bound by address and must not move
        // when later options are added.
        Pending& pending = pending_.emplace_back();
        pending.option = command->add_option(name, pending.text);
        pending.what = what;
        pending.apply = std::move(apply);
    }

    void AddCommonOptions() {
        Flag(&app_, "-h,--help", line_.help);
        Flag(&app_, "--version", line_.version);
        Flag(&app_, "--no-history", line_.noHistory);
        Flag(&app_, "--allow-unreadable", line_.allowUnreadable);
        Flag(&app_, "--owners", line_.askOwners);
        Flag(&app_, "--disk-usage", disk_);
        Flag(&app_, "--apparent-size", length_);
        // Each pattern in its place among the files' patterns: a later one may undo an earlier.
        for (const auto& [name, fromFile] :
             {std::pair{"--exclude", false}, {"--exclude-from", true}})
            app_.add_option_function<std::string>(
                    name,
                    [this, fromFile = fromFile, name = std::string(name)](const std::string& text) {
                        // An empty value, as in "--exclude=", is refused at once.
                        if (text.empty())
                            throw UsageError(NeedsText(name));
                        line_.exclusions.push_back({fromFile, text});
                    })
                ->trigger_on_parse()
                ->allow_extra_args(false);
    }

    void AddDrives() {
        CLI::App* drives = Command("drives");
        drives->require_subcommand(0, 1);
        Operands(drives);
        Operands(Command("add", drives));
        Operands(Command("remove", drives));
    }

    void AddScan() {
        CLI::App* scan = Command("scan");
        Operands(scan);
        // scan's -o and export's -o both write line_.output.
        Value(scan, "-o", "a file name", [this](const std::string& file) { line_.output = file; });
        AddMonitor(scan);
    }

    void AddMonitor(CLI::App* command) {
        MonitorOptions& monitor = line_.monitor;
        Value(command, "--prometheus", "a file",
              [&monitor](const std::string& file) { monitor.prometheusFile = file; });
        // Least 0: "--top 0" is accepted.
        Value(command, "--top", "a number",
              [&monitor](const std::string& text) { monitor.top = Count("--top", text, 0); });
        Flag(command, "--nagios", monitor.nagios);
        Value(command, "--warning", "a range",
              [&monitor](const std::string& text) { monitor.warning = Range(text); });
        Value(command, "--critical", "a range",
              [&monitor](const std::string& text) { monitor.critical = Range(text); });
        Flag(command, "--unreadable-is-warning", monitor.unreadableIsWarning);
        Flag(command, "--summary", monitor.summary);
    }

    void AddCompare(const char* name) {
        CLI::App* compare = Command(name);
        Operands(compare);
        ReportRequest& report = line_.report;
        Flag(compare, "--json", report.options.json);
        Flag(compare, "--bytes", report.options.bytes);
        Flag(compare, "--human", report.options.human);
        Flag(compare, "--host-paths", report.options.hostPaths);
        Flag(compare, "--gone", report.options.gone);
        Flag(compare, "--by-owner", report.byOwner);
        // "{all}" is the flag's value when given bare, so "--files" gives "all" and
        // "--files=since" gives "since". All compare commands share filesList_; each option is
        // kept so TakeValues can look at every value given.
        filesOptions_.push_back(compare->add_flag("--files{all}", filesList_));
        Value(compare, "--depth", "a number of levels",
              [&report](const std::string& text) { report.depth = Depth(text); });
        Value(compare, "--sort", "an order (change, -change, path or size)",
              [&report](const std::string& text) { report.order = Order(text); });
        Value(compare, "--min-change", "a size",
              [&report](const std::string& text) { report.options.minChange = Size(text); });
        Value(compare, "--fail-if-grown", "a size",
              [&report](const std::string& text) { report.failIfGrown = Size(text); });
        AddMonitor(compare);
    }

    void AddHistory() {
        CLI::App* history = Command("history");
        history->require_subcommand(0, 1);
        Operands(history);
        Flag(history, "--json", line_.json);
        Flag(history, "--by-owner", line_.byOwner);
        CLI::App* import = Command("import", history);
        Operands(import);
        // The moment is a UTC date or date-time, turned into a number by ParseIsoMoment.
        Value(import, "--at", "a moment, such as 2024-05-01T02:00 (UTC)",
              [this](const std::string& text) { line_.at = Moment(text); });
        Operands(Command("prune", history));
    }

    void AddExport() {
        CLI::App* exporting = Command("export");
        Operands(exporting);
        Value(exporting, "-o", "a file name",
              [this](const std::string& file) { line_.output = file; });
    }

    void AddTrend() {
        CLI::App* trend = Command("trend");
        Operands(trend);
        TrendRequest& request = line_.trend;
        Value(trend, "--days", "a number",
              [&request](const std::string& text) { request.days = Count("--days", text, 1); });
        Value(trend, "--depth", "a number of levels",
              [&request](const std::string& text) { request.depth = Depth(text); });
        Value(trend, "--top", "a number",
              [&request](const std::string& text) { request.top = Count("--top", text, 0); });
        Flag(trend, "--json", request.json);
        Flag(trend, "--by-owner", request.byOwner);
        // Unlike diff and check, trend's --files is a plain flag with no =since form.
        Flag(trend, "--files", request.files);
    }

    // The names of the command given, one or two words.
    [[nodiscard]] std::vector<std::string> CommandWords() const {
        std::vector<std::string> words;
        // Follows the first parsed subcommand down from the top: "drives add E:" yields {"drives",
        // "add"}, a line with no command yields {}.
        for (const CLI::App* command = &app_; !command->get_subcommands().empty();) {
            command = command->get_subcommands().front();
            words.push_back(command->get_name());
        }
        return words;
    }

    // `message`, preceded by the command it is about where there is one.
    [[nodiscard]] std::string Named(const std::string& message) const {
        std::string named;
        for (const std::string& word : CommandWords())
            named += word + " ";
        if (named.empty())
            return message;
        // For {"drives", "add"}, "drives add " becomes "drives add:" and the result is "drives
        // add: message".
        named.back() = ':';
        return named + " " + message;
    }

    // The command's words, and a refusal of what no command takes.
    void TakeWords(const std::vector<std::string>& marked) {
        std::vector<std::string> words = CommandWords();
        // Words the parser did not match, kept there by allow_extras.
        const std::vector<std::string> unknown = app_.remaining();
        if (line_.help || line_.version)
            return; // the usage or the version, whatever else was given
        // A bare unknown word with no command is a misspelt command; with a command, stray bare
        // words are already that command's operands, so anything still left is an unknown option.
        if (words.empty() && !unknown.empty() && !unknown.front().starts_with("-"))
            throw UsageError("unknown command: " + Printable(unknown.front()));
        if (!unknown.empty())
            throw UsageError("unknown option " + Printable(unknown.front()));
        // Words after "--" need a command before them to be its operands.
        if (words.empty() && !marked.empty())
            throw UsageError("unknown command: " + Printable(marked.front()));
        // line_.words holds the command names, then the operands, then the words after "--", in
        // that order.
        words.insert(words.end(), operands_.begin(), operands_.end());
        words.insert(words.end(), marked.begin(), marked.end());
        line_.words = std::move(words);
    }

    void TakeValues() {
        // Giving neither flag leaves line_.measure as CommandLine sets it.
        if (disk_ && length_)
            throw UsageError("--disk-usage and --apparent-size are two counts; give one");
        if (disk_ || length_)
            line_.measure = disk_ ? database::Measure::Disk : database::Measure::Length;
        // filesList_ keeps only the last value under TakeLast, so each option's full results are
        // checked: "--files --files=since" yields {"all", "since"} and is refused.
        for (const CLI::Option* files : filesOptions_) {
            const std::vector<std::string>& given = files->results();
            if (std::find(given.begin(), given.end(), "since") != given.end() &&
                std::find(given.begin(), given.end(), "all") != given.end())
                throw UsageError("--files and --files=since are two lists of files; give one");
        }
        // An empty filesList_ means --files was not given and neither list is set.
        if (filesList_ == "since")
            line_.report.filesSince = true;
        else if (filesList_ == "all")
            line_.report.files = true;
        else if (!filesList_.empty())
            throw UsageError("--files=" + Printable(filesList_) +
                             ": not a list of files (--files or --files=since)");
        // Values are applied in registration order, not command-line order; an option not given
        // leaves its field untouched.
        for (const Pending& pending : pending_) {
            if (pending.option->count() == 0)
                continue;
            // The text is empty when given as "--top=" with nothing after the sign.
            if (pending.text.empty())
                throw UsageError(NeedsText(pending.option->get_name()));
            pending.apply(pending.text);
        }
    }

    // The message of an option given without its value.
    [[nodiscard]] std::string NeedsText(const std::string& given) const {
        // Drops any "=value", so "--depth=x" is looked up as "--depth" and gives "--depth needs a
        // number of levels" from the first pending entry with that name.
        const std::string name = given.substr(0, given.find('='));
        for (const Pending& pending : pending_)
            if (pending.option->check_name(name))
                return name + " needs " + pending.what;
        // The --exclude options are not in pending_, so their messages are named here.
        if (name == "--exclude")
            return name + " needs a pattern";
        if (name == "--exclude-from")
            return name + " needs a file";
        // Any other word may be the user's own text, so it is passed through Printable.
        return Printable(name) + " needs a value";
    }

    // One option whose text is applied after the parse: the parser's option, the text it writes,
    // the phrase naming the value for NeedsText, and the conversion that stores the result in
    // line_.
    struct Pending {
        CLI::Option* option = nullptr;
        std::string text;
        const char* what = "";
        std::function<void(const std::string&)> apply;
    };

    CommandLine& line_;
    CLI::App app_{"varnhold-cli"};
    std::vector<std::string> operands_; // the operands of whichever command was given
    std::deque<Pending> pending_;       // deque: each option keeps the address of its text
    std::string filesList_;             // --files (all) or --files=since
    // One --files option per compare command, checked together in TakeValues.
    std::vector<const CLI::Option*> filesOptions_;
    // The two measure flags are held here until TakeValues so that giving both can be refused.
    bool disk_ = false;
    bool length_ = false;
};

} // namespace

char DriveOperand(const std::string& text) {
    // The letter comes from TCFile::DriveLetterOf; any text it does not read as a drive is a usage
    // error.
    if (const std::optional<char> letter = TCFile::DriveLetterOf(text))
        return *letter;
    throw UsageError("not a drive: " + Printable(text));
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    // The Reader holds a reference to `line`, which outlives it within this call.
    Reader reader(line);
    reader.Read(args);
    return line;
}

} // namespace cli
