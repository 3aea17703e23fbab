// What the companion tells monitoring systems: sizes for people, plugin ranges, the plugin's
// output and states, and the Prometheus metrics file, merged, escaped and written atomically.

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CliInProcess.h"
#include "TestSupport.h"
#include "cli/Cli.h"
#include "cli/Monitoring.h"
#include "cli/Nagios.h"
#include "cli/Prometheus.h"
#include "cli/SizeRange.h"
#include "platform/FindOnDisk.h"
#include "platform/Platform.h"
#include "platform/Utf8.h"
#include "report/SizeText.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

TEST(SizeText, PowersOf1024WithOneDecimalBelowTen) {
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1, "+1 B"},
        {1023, "+1023 B"},
        {1024, "+1.0 KiB"},
        {1536, "+1.5 KiB"},
        {-1536, "-1.5 KiB"},
        {10 * 1024 - 1, "+10 KiB"}, // 9.999 rounds up: shown as 10, without a decimal
        {100 << 20, "+100 MiB"},
        {1288490188, "+1.2 GiB"},
        {(1024 << 20) - (400 << 10), "+1.0 GiB"}, // 1023.6 MiB carries to the next unit
        {std::int64_t{15} << 40, "+15 TiB"},
        {INT64_MIN, "-8.0 EiB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(report::SignedSizeText(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(report::SizeText(UINT64_MAX), "16 EiB");
}

TEST(SizeRange, EveryFormAlertsWhereThePluginConventionsSay) {
    constexpr std::int64_t K = 1024;
    const struct {
        const char* text;
        std::int64_t value;
        bool alerts;
    } cases[] = {
        {"10K", 10 * K, false},     {"10K", 10 * K + 1, true},    {"10K", -1, true},
        {"10K", 0, false},          {"10K:", 10 * K, false},      {"10K:", 10 * K - 1, true},
        {"10K:", INT64_MAX, false}, {"~:10K", INT64_MIN, false},  {"~:10K", 10 * K + 1, true},
        {"1K:2K", 1 * K - 1, true}, {"1K:2K", 2 * K, false},      {"@1K:2K", 1 * K, true},
        {"@1K:2K", 2 * K, true},    {"@1K:2K", 2 * K + 1, false}, {"@1K:2K", 0, false},
        {"-1K:1K", -1 * K, false},  {"-1K:1K", -1 * K - 1, true}, {"1.5K", 1536, false},
        {"1.5K", 1537, true},
    };
    for (const auto& c : cases) {
        const std::optional<cli::SizeRange> range = cli::ParseSizeRange(c.text);
        ASSERT_TRUE(range) << c.text;
        EXPECT_EQ(range->Alerts(c.value), c.alerts) << c.text << " at " << c.value;
    }
    const std::pair<const char*, const char*> bytes[] = {
        {"10G", "10737418240"},     {"10G:", "10737418240:"},
        {"~:10G", "~:10737418240"}, {"@1G:2G", "@1073741824:2147483648"},
        {"-1K:", "-1024:"},
    };
    for (const auto& [text, plain] : bytes)
        EXPECT_EQ(cli::ParseSizeRange(text)->BytesText(), plain) << text;
    for (const char* wrong : {"", "@", "x", "10X", "2K:1K", "~", "1K:~", "1K:2K:3K", "--1K"})
        EXPECT_FALSE(cli::ParseSizeRange(wrong)) << wrong;
}

// ---- The companion in this process, on a drive t of a temporary folder ------------------------

using Outcome = testsupport::ProcessResult;

class Companion : public ::testing::Test {
protected:
    Companion() {
        context_.places = platform::PortablePlaces(program_.path().string() + "/");
        context_.drives = std::make_shared<platform::FixedDrives>(std::map<char, std::string>{
            {'t', tree_.path().string()}, {'u', other_.path().string()}, {'v', "/nowhere/v"}});
    }

    Outcome Run(const std::vector<std::string>& args) const {
        return testsupport::RunInProcess(args, context_);
    }

    // A baseline of drive t, then 3 KiB more in docs and 1 KiB more in the new folder music.
    void GrowAfterBaseline() {
        WriteFile(tree_.path() / "docs/a", "12345");
        WriteFile(tree_.path() / "old/b", "1");
        ASSERT_EQ(Run({"save-default", "t"}).status, 0);
        WriteFile(tree_.path() / "docs/more", std::string(3 * 1024, 'x'));
        WriteFile(tree_.path() / "music/song", std::string(1024, 'x'));
    }

    std::string OnDisk(const std::string& relative) const {
        return (fs::canonical(tree_.path()) / relative).string();
    }

    TempFolder tree_, other_, program_, scratch_;
    cli::Context context_;
};

// ---- Monitoring plugin ------------------------------------------------------------------------

// A plugin's output read back by its format: "SERVICE STATE - text | 'label'=value[unit];warn;
// crit;min;max ...", then the long text one a line.
struct Performance {
    std::string value, unit, warning, critical, min, max;
};
struct PluginOutput {
    std::string service, state, text;
    std::map<std::string, Performance> performance;
    std::vector<std::string> lines;
};

std::optional<PluginOutput> ParsePluginOutput(const std::string& output) {
    static const std::regex statusLine(
        R"(^(\S+) (OK|WARNING|CRITICAL|UNKNOWN) - ([^|\n]*?)(?: \| ([^|\n]*))?\n)");
    static const std::regex datum(
        R"('([^']+)'=(-?[0-9.]+)([a-zA-Z%]*);([^; ]*);([^; ]*);([^; ]*);([^; ]*))");
    std::smatch status;
    if (!std::regex_search(output, status, statusLine))
        return std::nullopt;
    PluginOutput parsed{status[1], status[2], status[3], {}, {}};
    const std::string data = status[4];
    for (auto it = std::sregex_iterator(data.begin(), data.end(), datum);
         it != std::sregex_iterator(); ++it)
        parsed.performance[(*it)[1]] = {(*it)[2], (*it)[3], (*it)[4], (*it)[5], (*it)[6], (*it)[7]};
    std::string rest = output.substr(static_cast<std::size_t>(status.length(0)));
    for (std::size_t end; (end = rest.find('\n')) != std::string::npos; rest.erase(0, end + 1))
        parsed.lines.push_back(rest.substr(0, end));
    if (!rest.empty())
        return std::nullopt; // every line ends in a line end
    return parsed;
}

TEST_F(Companion, PluginStateFollowsTheThresholdsInEveryRangeForm) {
    GrowAfterBaseline(); // +4 KiB in all
    const struct {
        std::vector<std::string> thresholds;
        const char* state;
        const char* warning;
        const char* critical;
    } cases[] = {
        {{}, "OK", "", ""},
        {{"--warning", "5K"}, "OK", "5120", ""},
        {{"--warning", "3K"}, "WARNING", "3072", ""},
        {{"--warning", "3K", "--critical", "3.5K"}, "CRITICAL", "3072", "3584"},
        {{"--warning", "3K", "--critical", "5K"}, "WARNING", "3072", "5120"},
        {{"--warning", "5K:"}, "WARNING", "5120:", ""},
        {{"--warning", "4K:"}, "OK", "4096:", ""},
        {{"--critical", "~:3K"}, "CRITICAL", "", "~:3072"},
        {{"--critical", "~:4K"}, "OK", "", "~:4096"},
        {{"--critical", "@4K:5K"}, "CRITICAL", "", "@4096:5120"},
        {{"--critical", "@5K:6K"}, "OK", "", "@5120:6144"},
        {{"--warning", "1K:2K"}, "WARNING", "1024:2048", ""},
    };
    const std::map<std::string, int> exitOf = {{"OK", 0}, {"WARNING", 1}, {"CRITICAL", 2}};
    for (const auto& c : cases) {
        std::vector<std::string> args = {"check", "t", "--nagios", "--min-change", "2K"};
        args.insert(args.end(), c.thresholds.begin(), c.thresholds.end());
        const Outcome outcome = Run(args);
        const auto plugin = ParsePluginOutput(outcome.out);
        ASSERT_TRUE(plugin) << outcome.out;
        const std::string label = c.thresholds.empty() ? "none" : c.thresholds[1];
        EXPECT_EQ(plugin->service, "VARNHOLD");
        EXPECT_EQ(plugin->state, c.state) << label;
        EXPECT_EQ(outcome.status, exitOf.at(c.state)) << label;
        EXPECT_TRUE(std::regex_match(
            plugin->text, std::regex(R"(drive t: \+4\.0 KiB since \d{4}-\d\d-\d\d \d\d:\d\d )"
                                     R"(\(1 folder grew past 2\.0 KiB\))")))
            << plugin->text;
        const Performance& change = plugin->performance.at("change");
        EXPECT_EQ(change.value, "4096");
        EXPECT_EQ(change.unit, "B");
        EXPECT_EQ(change.warning, c.warning) << label;
        EXPECT_EQ(change.critical, c.critical) << label;
        EXPECT_EQ(plugin->performance.at("unreadable").value, "0");
        EXPECT_EQ(plugin->performance.at("unreadable").min, "0");
        // The largest changes, largest first, named as they stand on the disk.
        EXPECT_EQ(plugin->lines, (std::vector<std::string>{"+3.0 KiB " + OnDisk("docs"),
                                                           "+1.0 KiB " + OnDisk("music")}));
    }
}

// The thresholds the fleet's examples give (the Icinga 2 command's and the README's Nagios
// service), as a drive that shrank, grew a little and grew past each meets them: a clean-up is
// no alert.
TEST_F(Companion, ExampleThresholdsAlertOnGrowthOnly) {
    const std::string icinga =
        ReadFile(fs::path(VARNHOLD_SOURCE_DIR) / "contrib/icinga2/varnhold.conf");
    const std::string readme = ReadFile(fs::path(VARNHOLD_SOURCE_DIR) / "README.md");
    std::smatch warning, critical, nagios;
    ASSERT_TRUE(
        std::regex_search(icinga, warning, std::regex(R"re(varnhold_warning = "([^"]+)")re")));
    ASSERT_TRUE(
        std::regex_search(icinga, critical, std::regex(R"re(varnhold_critical = "([^"]+)")re")));
    ASSERT_TRUE(
        std::regex_search(readme, nagios, std::regex(R"(check_varnhold!\w!([^!\s]+)!(\S+))")));
    const std::pair<std::string, std::string> examples[] = {{warning[1], critical[1]},
                                                            {nagios[1], nagios[2]}};
    constexpr std::int64_t G = std::int64_t{1} << 30;
    const struct {
        std::int64_t change;
        int status;
    } cases[] = {{-30 * G, 0}, {-1, 0}, {10 * G, 0}, {10 * G + 1, 1}, {20 * G + 1, 2}};
    WriteFile(tree_.path() / "docs/a", "12345");
    for (const auto& [warn, crit] : examples) {
        for (const auto& c : cases) {
            // A baseline that makes the walk's docs (5 bytes) the change asked for.
            WriteFile(program_.path() / "default/t.vnh",
                      "Time=then\r\nt:\\docs=" + std::to_string(5 - c.change) + "\r\nt:=0\r\n");
            const Outcome outcome =
                Run({"check", "t", "--nagios", "--warning", warn, "--critical", crit});
            EXPECT_EQ(outcome.status, c.status) << warn << " " << crit << " at " << c.change << "\n"
                                                << outcome.out;
        }
    }
}

TEST_F(Companion, PluginIsUnknownWhenItCannotMeasure) {
    GrowAfterBaseline();
    // Drive v has a baseline, but its folder is not there: the walk fails.
    fs::copy_file(program_.path() / "default/t.vnh", program_.path() / "default/v.vnh");
    const struct {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{"check", "u", "--nagios"},
         "drive u: has no baseline in " + context_.places.baselineFolder +
             ": save one with `varnhold-cli save-default u`"},
        {{"check", "v", "--nagios"}, "cannot read"},
        {{"check", "t", "--nagios", "--warning", "10X"}, "not a range of sizes: 10X"},
        {{"check", "t", "--nagios", "--critical"}, "check: --critical needs a range"},
        {{"check", "t", "--nagios", "--loud"}, "unknown option --loud"},
        {{"check", "u", "--nagios=true"}, "drive u: has no baseline"},
        {{"check", "t", "--loud", "--nagios=1"}, "unknown option --loud"},
        {{"check", "7", "--nagios"}, "not a drive: 7"},
        {{"check", "t", "--nagios", "--json"}, "--nagios takes no --json"},
        {{"scan", "t", "--nagios"}, "scan: --nagios and --summary are for check"},
        {{"check", "t", "--nagios", "--summary"}, "--summary and --nagios are two outputs"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, 3) << outcome.out;
        const auto plugin = ParsePluginOutput(outcome.out);
        ASSERT_TRUE(plugin) << outcome.out;
        EXPECT_EQ(plugin->state, "UNKNOWN");
        EXPECT_NE(plugin->text.find(c.reason), std::string::npos) << plugin->text;
        EXPECT_TRUE(plugin->lines.empty()) << outcome.out;
    }
}

// Only the option asks for a plugin's answer: "--nagios=false" does not, nor does "--nagios"
// after "--", where it names a file.
TEST_F(Companion, OnlyTheOptionAsksForAPluginsAnswer) {
    GrowAfterBaseline();
    const Outcome notAsked = Run({"check", "t", "--nagios=false"});
    EXPECT_EQ(notAsked.status, 0) << notAsked.err;
    EXPECT_FALSE(ParsePluginOutput(notAsked.out)) << notAsked.out;
    const Outcome file =
        Run({"diff", (program_.path() / "default/t.vnh").string(), "--", "--nagios"});
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.out, "");
    EXPECT_NE(file.err.find("--nagios"), std::string::npos) << file.err;
}

TEST_F(Companion, UnreadableFoldersAreCountedAndWarnOnlyWhenAsked) {
    GrowAfterBaseline();
    const testsupport::FailingFolders locked(
        [](std::string_view name) { return name == "music" ? EACCES : 0; });
    context_.folders = &locked;
    for (const bool asked : {false, true}) {
        std::vector<std::string> args = {"check", "t", "--nagios"};
        if (asked)
            args.push_back("--unreadable-is-warning");
        const Outcome outcome = Run(args);
        const auto plugin = ParsePluginOutput(outcome.out);
        ASSERT_TRUE(plugin) << outcome.out;
        EXPECT_EQ(plugin->state, asked ? "WARNING" : "OK");
        EXPECT_EQ(outcome.status, asked ? 1 : 0);
        EXPECT_EQ(plugin->performance.at("unreadable").value, "1");
        EXPECT_NE(plugin->text.find("1 folder could not be read"), std::string::npos)
            << plugin->text;
    }
}

// ---- Prometheus -------------------------------------------------------------------------------

// The value of the one series `series` (its name and labels as written) in a metrics text.
std::optional<double> Value(const std::string& text, const std::string& series) {
    const std::string start = series + " ";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (line.starts_with(start))
            return std::stod(line.substr(start.size()));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return std::nullopt;
}

std::size_t CountLines(const std::string& text, const std::string& prefix) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find(prefix, at)) != std::string::npos; at += prefix.size())
        count += at == 0 || text[at - 1] == '\n';
    return count;
}

// `value` as a label value is written: backslashes (Windows paths) and quotes escaped.
std::string LabelValue(const std::string& value) {
    std::string escaped;
    for (const char c : value)
        escaped += c == '\\' || c == '"' ? std::string{'\\', c} : std::string{c};
    return escaped;
}

TEST_F(Companion, CheckWritesTheDrivesFiguresAndItsLargestChanges) {
    GrowAfterBaseline();
    const std::string file = scratch_ / "varnhold.prom";
    const Outcome outcome = Run({"check", "t", "--prometheus", file, "--top", "1"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("Total:"), std::string::npos) << "the report still goes out";
    const std::string text = ReadFile(file);
    EXPECT_EQ(Value(text, "varnhold_drive_bytes{drive=\"t\"}"), 5 + 3 * 1024 + 1024 + 1);
    EXPECT_EQ(Value(text, "varnhold_folders{drive=\"t\"}"), 4);
    EXPECT_EQ(Value(text, "varnhold_unreadable_folders{drive=\"t\"}"), 0);
    EXPECT_EQ(Value(text, "varnhold_change_bytes{drive=\"t\"}"), 4096);
    const platform::DriveSpace space = platform::SpaceOf(tree_.path().string());
    EXPECT_EQ(Value(text, "varnhold_drive_size_bytes{drive=\"t\"}"),
              static_cast<double>(space.size));
    EXPECT_GT(*Value(text, "varnhold_drive_free_bytes{drive=\"t\"}"), 0);
    EXPECT_EQ(Value(text, "varnhold_baseline_timestamp_seconds{drive=\"t\"}"),
              static_cast<double>(
                  platform::Probe((program_.path() / "default/t.vnh").string()).modified));
    EXPECT_GE(*Value(text, "varnhold_walk_duration_seconds{drive=\"t\"}"), 0);
    EXPECT_GE(*Value(text, "varnhold_walk_timestamp_seconds{drive=\"t\"}"),
              *Value(text, "varnhold_baseline_timestamp_seconds{drive=\"t\"}"));
    // --top 1: the largest change alone, however many folders changed.
    EXPECT_EQ(Value(text, "varnhold_folder_change_bytes{drive=\"t\",folder=\"" +
                              LabelValue(OnDisk("docs")) + "\"}"),
              3072);
    EXPECT_EQ(CountLines(text, "varnhold_folder_change_bytes{"), 1u) << text;
#ifdef _WIN32
    const std::size_t owners = 0; // Windows walks read no owners
#else
    // The files are all this test's user's: the drive's bytes are theirs.
    const std::size_t owners = 1;
    EXPECT_EQ(
        Value(text, "varnhold_owner_bytes{drive=\"t\",owner=\"" +
                        LabelValue(platform::AccountName(static_cast<std::uint32_t>(::geteuid()))) +
                        "\"}"),
        5 + 3 * 1024 + 1024 + 1);
#endif
    EXPECT_EQ(CountLines(text, "varnhold_"), 10u + owners) << text;
    // Every metric with series once, with its help and type, before its series (owners have
    // none where walks read no owners); lines end in \n.
    for (const std::string& name : cli::MetricNames()) {
        if (name == "varnhold_owner_bytes" && owners == 0) {
            EXPECT_EQ(text.find(name), std::string::npos) << text;
            continue;
        }
        EXPECT_EQ(CountLines(text, "# HELP " + name + " "), 1u) << name;
        EXPECT_EQ(CountLines(text, "# TYPE " + name + " gauge\n"), 1u) << name;
        EXPECT_LT(text.find("# TYPE " + name + " "), text.find(name + "{")) << name;
    }
    EXPECT_TRUE(text.ends_with("\n"));
    EXPECT_EQ(text.find('\r'), std::string::npos);
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u) << "the collector runs as a user of its own";
#endif
}

// A daily run for the collector writes its figures and, to its log, one line instead of every
// changed folder.
TEST_F(Companion, SummaryWritesOneLineInPlaceOfTheRows) {
    GrowAfterBaseline();
    const std::string file = scratch_ / "varnhold.prom";
    const Outcome outcome = Run({"check", "t", "--summary", "--prometheus", file});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(std::regex_match(
        outcome.out, std::regex(R"(drive t: \+4\.0 KiB since \d{4}-\d\d-\d\d \d\d:\d\d )"
                                R"(\(0 folders grew past 100 MiB\)\n)")))
        << outcome.out;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(Value(ReadFile(file), "varnhold_change_bytes{drive=\"t\"}"), 4096);

    // Without a metrics file too, and --min-change sets the size counted.
    const Outcome alone = Run({"check", "t", "--summary", "--min-change", "2K"});
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_TRUE(alone.out.ends_with(" (1 folder grew past 2.0 KiB)\n")) << alone.out;
    EXPECT_EQ(std::count(alone.out.begin(), alone.out.end(), '\n'), 1) << alone.out;
}

TEST_F(Companion, DrivesShareOneFileWithoutLosingEachOthersSeries) {
    GrowAfterBaseline();
    WriteFile(other_.path() / "x/y", "123");
    const std::string file = scratch_ / "all.prom";
    ASSERT_EQ(Run({"check", "t", "--prometheus", file}).status, 0);
    ASSERT_EQ(Run({"scan", "u", "-o", scratch_ / "u.vnh", "--prometheus", file}).status, 0);
    const std::string both = ReadFile(file);
    EXPECT_EQ(Value(both, "varnhold_drive_bytes{drive=\"u\"}"), 3);
    EXPECT_EQ(Value(both, "varnhold_change_bytes{drive=\"t\"}"), 4096);
    EXPECT_FALSE(Value(both, "varnhold_change_bytes{drive=\"u\"}")) << "a scan has no baseline";

    // Drive t again, after a change: its series are replaced, drive u's stay as they were.
    WriteFile(tree_.path() / "docs/more2", std::string(100, 'x'));
    ASSERT_EQ(Run({"check", "t", "--prometheus", file}).status, 0);
    const std::string again = ReadFile(file);
    EXPECT_EQ(Value(again, "varnhold_change_bytes{drive=\"t\"}"), 4196);
    EXPECT_EQ(CountLines(again, "varnhold_change_bytes{"), 1u) << again;
    EXPECT_EQ(Value(again, "varnhold_drive_bytes{drive=\"u\"}"), 3);
    EXPECT_EQ(CountLines(again, "varnhold_drive_bytes{"), 2u) << again;
    EXPECT_EQ(CountLines(again, "# HELP varnhold_drive_bytes "), 1u) << again;
}

// Lets threads go only once all of them have come: a mutex and a condition variable rather than
// std::latch, whose wait in the MinGW build's library can miss the last arrival and never return.
class StartingGate {
public:
    explicit StartingGate(int threads) : waiting_(threads) {}
    void ArriveAndWait() {
        std::unique_lock lock(mutex_);
        if (--waiting_ == 0)
            open_.notify_all();
        open_.wait(lock, [this] { return waiting_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable open_;
    int waiting_;
};

// Runs of two drives' timers may overlap. Each round starts both writers at once on a file
// neither has written yet; however they interleave, the file ends with both drives' series.
TEST(PrometheusFile, OverlappingWritesOfTwoDrivesKeepBoth) {
    const TempFolder scratch;
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        const std::string file = scratch / ("round-" + std::to_string(round) + ".prom");
        StartingGate start(2);
        const auto write = [&](char drive) {
            cli::DriveReading reading;
            reading.drive = drive;
            reading.bytes = drive == 't' ? 111 : 222;
            start.ArriveAndWait();
            cli::WritePrometheusFile(file, reading);
        };
        std::thread other(write, 'u');
        write('t');
        other.join();
        const std::string text = ReadFile(file);
        ASSERT_EQ(Value(text, "varnhold_drive_bytes{drive=\"t\"}"), 111) << round << "\n" << text;
        ASSERT_EQ(Value(text, "varnhold_drive_bytes{drive=\"u\"}"), 222) << round << "\n" << text;
    }
}

TEST_F(Companion, AFileOfOtherMetricsIsNotOverwritten) {
    GrowAfterBaseline();
    const std::string file = scratch_ / "node.prom";
    const std::string foreign = "# HELP node_thing A thing.\nnode_thing 1\n";
    WriteFile(file, foreign);
    const Outcome outcome = Run({"check", "t", "--prometheus", file});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(
        outcome.err.find("cannot write " + file + ": line 2 is not one of varnhold's metrics"),
        std::string::npos)
        << outcome.err;
    EXPECT_EQ(ReadFile(file), foreign);
}

TEST_F(Companion, MonitoringOptionsThatMakeNoSenseAreUsageErrors) {
    GrowAfterBaseline();
    const std::vector<std::string> wrong[] = {
        {"diff", "a", "b", "--prometheus", "f"},
        {"check", "t", "--warning", "1K"},
        {"check", "t", "--top", "many"},
        {"check", "t", "--prometheus"},
        {"check", "t", "--summary", "--json"},
        {"check", "t", "--summary", "--depth", "1"},
        {"scan", "t", "--summary"},
        {"diff", "a", "b", "--summary"},
    };
    for (const auto& args : wrong)
        EXPECT_EQ(Run(args).status, 2) << args[2] << " " << args.back();
}

cli::DriveReading ReadingWithFolder(char drive, const std::string& folder) {
    cli::DriveReading reading;
    reading.drive = drive;
    reading.comparison = cli::Comparison{};
    reading.comparison->largest.push_back({folder, -7});
    return reading;
}

// Host paths of stored folders, asked one after another as a report asks them: a folder on the
// disk in its real letter case, a gone one as its stored names; a folder beside a gone one whose
// name begins with the gone one's is still found.
TEST(HostPaths, FoundInRealCaseOrJoinedAsStored) {
    const TempFolder root;
    fs::create_directories(root.path() / "docs/a");
    fs::create_directories(root.path() / "docs/gone2/x");
    const std::string canonical = fs::canonical(root.path()).string();
    // The path below the root with this system's separators.
    const auto real = [&canonical](std::string below = {}) {
        std::replace(below.begin(), below.end(), '/', platform::kPathSeparator);
        return canonical + below;
    };
    cli::HostPaths paths(root.path().string());
    const struct {
        const char* stored;
        std::string path;
    } cases[] = {
        {"t:\\docs\\gone\\deeper\\x", real("/docs/gone/deeper/x")},
        {"t:\\docs\\gone\\deeper", real("/docs/gone/deeper")},
        {"t:\\docs\\gone2\\X", real("/docs/gone2/x")},
        {"t:\\docs\\GONE2", real("/docs/gone2")},
        {"t:\\docs\\gone", real("/docs/gone")},
        {"t:\\Docs\\A", real("/docs/a")},
        {"t:\\docs", real("/docs")},
        {"t:", real()},
        {"t:\\gone\\a", real("/gone/a")},
        {"t:\\docs\\a", real("/docs/a")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths.Of(c.stored), c.path) << c.stored;
}

#ifndef _WIN32
// A name may hold a backslash on Linux. Its stored path reads as one folder below another, yet
// its host path is the folder on the disk, also after a folder not found that begins alike.
TEST(HostPaths, ANameHoldingABackslashIsTheFolderOnTheDisk) {
    const TempFolder root;
    fs::create_directories(root.path() / "a\\b" / "c");
    fs::create_directories(root.path() / "x" / "y\\z");
    const std::string canonical = fs::canonical(root.path()).string();
    cli::HostPaths paths(root.path().string());
    const struct {
        const char* stored;
        std::string path;
    } cases[] = {
        {"t:\\a\\gone", canonical + "/a/gone"},
        {"t:\\a\\b\\c", canonical + "/a\\b/c"},
        {"t:\\a\\b", canonical + "/a\\b"},
        {"t:\\x\\y\\z", canonical + "/x/y\\z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paths.Of(c.stored), c.path) << c.stored;
        EXPECT_EQ(platform::FindFolderOnDisk(root.path().string(), c.stored + 2),
                  c.path.ends_with("gone") ? std::nullopt : std::optional(c.path))
            << c.stored;
    }
}

// The metrics name the folder on the disk.
TEST_F(Companion, PrometheusNamesAFolderHoldingABackslashAsOnTheDisk) {
    GrowAfterBaseline();
    WriteFile(tree_.path() / "a\\b/f", std::string(8 * 1024, 'x'));
    const std::string file = scratch_ / "varnhold.prom";
    const Outcome outcome = Run({"check", "t", "--prometheus", file, "--top", "1"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string text = ReadFile(file);
    EXPECT_EQ(Value(text, "varnhold_folder_change_bytes{drive=\"t\",folder=\"" +
                              LabelValue(OnDisk("a\\b")) + "\"}"),
              8 * 1024)
        << text;
}
#endif

// The plugin's output is UTF-8 as the metrics are: a byte of a folder name that is no UTF-8 is
// written as U+FFFD in both, a line end and '|' as '?' in the plugin's.
TEST(PluginText, FolderNamesAreValidUtf8AsInTheMetrics) {
    const std::string odd = "/srv/a\xff|b\nc\xc3";
    const cli::PluginReport report =
        cli::MakePluginReport(ReadingWithFolder('t', odd), cli::MonitorOptions{}, 0);
    EXPECT_TRUE(report.text.ends_with("\n-7 B /srv/a\xEF\xBF\xBD?b?c\xEF\xBF\xBD\n"))
        << report.text;
    EXPECT_TRUE(platform::utf8::IsValid(report.text));
    EXPECT_EQ(cli::UnknownStatus("cannot read /srv/\xff"),
              "VARNHOLD UNKNOWN - cannot read /srv/\xEF\xBF\xBD\n");
    const std::string metrics = cli::MergeMetrics("", ReadingWithFolder('t', odd));
    EXPECT_NE(metrics.find("folder=\"/srv/a\xEF\xBF\xBD|b\\nc\xEF\xBF\xBD\""), std::string::npos)
        << metrics;
}

TEST(PrometheusText, LabelValuesAreEscapedAndReadBackWhenMerging) {
    // A backslash, a quote, a line end and a byte that is no UTF-8.
    const std::string odd = "/srv/a\\b\"c\nd\xff";
    const std::string text = cli::MergeMetrics("", ReadingWithFolder('t', odd));
    const std::string written = "varnhold_folder_change_bytes{drive=\"t\",folder=\"/srv/"
                                "a\\\\b\\\"c\\nd\xEF\xBF\xBD\"} -7\n";
    EXPECT_NE(text.find(written), std::string::npos) << text;
    // Merged with another drive, the line is kept as it was.
    const std::string merged = cli::MergeMetrics(text, ReadingWithFolder('u', "/x"));
    EXPECT_NE(merged.find(written), std::string::npos) << merged;
    EXPECT_NE(merged.find("{drive=\"u\",folder=\"/x\"} -7\n"), std::string::npos) << merged;
    EXPECT_EQ(cli::MergeMetrics(merged, ReadingWithFolder('u', "/x")), merged);
    for (const char* broken :
         {"varnhold_folders{drive=\"t\" 1\n", "varnhold_folders{drive=\"tt\"} 1\n",
          "varnhold_folders 1\n", "varnhold_folders{drive=\"t\"}\n"})
        EXPECT_THROW((void)cli::MergeMetrics(broken, ReadingWithFolder('u', "/x")),
                     std::runtime_error)
            << broken;
}

} // namespace
