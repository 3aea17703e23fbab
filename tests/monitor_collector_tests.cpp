// The metrics file against the real collectors: promtool checks it and the example rules, and a
// node_exporter started here serves it over HTTP. A write killed half-way leaves the file whole.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CliInProcess.h"
#include "TestSupport.h"
#include "cli/Cli.h"
#include "cli/Prometheus.h"

extern char** environ;

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// A metrics file of two drives, as `check` and `scan` write it, with an awkward folder name.
class MetricsFile : public ::testing::Test {
protected:
    MetricsFile() {
        context_.places = platform::PortablePlaces(program_.path().string() + "/");
        context_.drives = std::make_shared<platform::FixedDrives>(std::map<char, std::string>{
            {'t', tree_.path().string()}, {'u', other_.path().string()}});
        WriteFile(tree_.path() / "docs/a", "12345");
        EXPECT_EQ(Run({"save-default", "t"}), 0);
        // A quote, escaped in the label; a backslash cannot be in a stored name, it separates them.
        WriteFile(tree_.path() / "odd \"name\" here/more", std::string(2000, 'x'));
        WriteFile(other_.path() / "x/y", "123");
        EXPECT_EQ(Run({"check", "t", "--prometheus", file_}), 0);
        EXPECT_EQ(Run({"scan", "u", "-o", scratch_ / "u.vnh", "--prometheus", file_}), 0);
    }

    int Run(const std::vector<std::string>& args) const {
        return testsupport::RunInProcess(args, context_).status;
    }

    std::string OddFolder() const {
        return (fs::canonical(tree_.path()) / "odd \\\"name\\\" here").string();
    }

    TempFolder tree_, other_, program_, scratch_, textfiles_;
    cli::Context context_;
    const std::string file_ = textfiles_ / "varnhold.prom";
};

TEST_F(MetricsFile, PassesPromtoolsChecks) {
    const auto checked = testsupport::RunShell(
        testsupport::Program("promtool") + " check metrics < '" + file_ + "'", scratch_);
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    EXPECT_EQ(checked.out + checked.err, "") << "no lint problem either";
}

// The fleet's example files: valid, and they name only metrics the companion writes.
TEST(Contrib, AlertRulesPassPromtoolAndNameOnlyWrittenMetrics) {
    TempFolder scratch;
    const fs::path contrib = fs::path(VARNHOLD_SOURCE_DIR) / "contrib";
    const auto checked =
        testsupport::RunShell(testsupport::Program("promtool") + " check rules '" +
                                  (contrib / "prometheus/varnhold-rules.yml").string() + "'",
                              scratch);
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    const nlohmann::json dashboard =
        nlohmann::json::parse(ReadFile(contrib / "grafana/varnhold-dashboard.json"));
    EXPECT_FALSE(dashboard.at("panels").empty());
    const std::vector<std::string> written = cli::MetricNames();
    const std::set<std::string> known(written.begin(), written.end());
    const std::regex name("varnhold_[a-z_]+");
    std::size_t named = 0;
    for (const char* file : {"prometheus/varnhold-rules.yml", "grafana/varnhold-dashboard.json"}) {
        const std::string text = ReadFile(contrib / file);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), name);
             it != std::sregex_iterator(); ++it, ++named)
            EXPECT_TRUE(known.contains(it->str())) << file << ": " << it->str();
    }
    EXPECT_GT(named, 0u);
}

// ---- A write killed half-way ------------------------------------------------------------------

// Kills the process at its first write of the file, after the temporary file is made.
class KillAtFirstWrite final : public platform::WriteFaults {
public:
    [[nodiscard]] int BeforeWrite(std::uint64_t /*written*/) const override {
        ::raise(SIGKILL);
        return EIO;
    }
};

TEST_F(MetricsFile, AKilledWriteLeavesThePreviousFileWhole) {
    const std::string before = ReadFile(file_);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        cli::DriveReading reading;
        reading.drive = 'v';
        const KillAtFirstWrite kill;
        cli::WritePrometheusFile(file_, reading, &kill);
        std::_Exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(ReadFile(file_), before);
    // The lock file stays, empty; the collector reads only *.prom.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(textfiles_.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"varnhold.prom", "varnhold.prom.lock"}))
        << "no half file for the collector";
}

// ---- node_exporter's textfile collector -------------------------------------------------------

// A port of 127.0.0.1 that was free a moment ago.
int FreePort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port");
    ::close(probe);
    return ntohs(address.sin_port);
}

// GET `path` from 127.0.0.1:`port` over plain HTTP/1.0; none when nothing answers there.
std::optional<std::string> HttpGet(int port, const std::string& path) {
    const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (connection < 0 ||
        ::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (connection >= 0)
            ::close(connection);
        return std::nullopt;
    }
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    std::string response;
    if (::send(connection, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
        char buffer[65536];
        for (ssize_t got; (got = ::recv(connection, buffer, sizeof buffer, 0)) > 0;)
            response.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(connection);
    return response;
}

// A node_exporter with the textfile collector alone, on 127.0.0.1, stopped when destroyed.
class NodeExporter {
public:
    explicit NodeExporter(const std::string& textfileFolder, const TempFolder& scratch) {
        // Another program may take the port between the probe and the start: try a few.
        for (int attempt = 0; attempt < 5 && pid_ == 0; ++attempt)
            Start(textfileFolder, scratch);
        if (pid_ == 0)
            throw std::runtime_error("prometheus-node-exporter did not start: " +
                                     ReadFile(scratch / "exporter.log"));
    }
    ~NodeExporter() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    NodeExporter(const NodeExporter&) = delete;
    NodeExporter& operator=(const NodeExporter&) = delete;

    [[nodiscard]] std::optional<std::string> Scrape() const { return HttpGet(port_, "/metrics"); }

private:
    void Start(const std::string& textfileFolder, const TempFolder& scratch) {
        port_ = FreePort();
        std::vector<std::string> args = {
            testsupport::Program("prometheus-node-exporter"),
            "--web.listen-address=127.0.0.1:" + std::to_string(port_),
            "--collector.disable-defaults",
            "--collector.textfile",
            "--collector.textfile.directory=" + textfileFolder,
        };
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = scratch / "exporter.log";
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
            throw std::runtime_error("cannot start prometheus-node-exporter: " +
                                     std::string(std::strerror(error)));
        // Ready when it answers; a bounded wait, never a condition of the test's result.
        for (int poll = 0; poll < 600; ++poll) {
            if (HttpGet(port_, "/")) {
                pid_ = pid;
                return;
            }
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                return; // it ended: the port was taken after all
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    pid_t pid_ = 0;
    int port_ = 0;
};

// The value of the series `series` (name and labels) in a scrape; node_exporter writes its own
// number forms (1.7e+09), so values are compared as numbers.
std::optional<double> Scraped(const std::string& scrape, const std::string& series) {
    const std::string start = "\n" + series + " ";
    const std::size_t at = scrape.find(start);
    if (at == std::string::npos)
        return std::nullopt;
    return std::stod(scrape.substr(at + start.size()));
}

TEST_F(MetricsFile, NodeExporterServesTheSeriesOfEveryDrive) {
    const NodeExporter exporter(textfiles_.path().string(), scratch_);
    const std::optional<std::string> scrape = exporter.Scrape();
    ASSERT_TRUE(scrape);
    ASSERT_TRUE(scrape->starts_with("HTTP/1.0 200")) << scrape->substr(0, 200);
    EXPECT_EQ(Scraped(*scrape, "node_textfile_scrape_error"), 0) << *scrape;
    EXPECT_EQ(Scraped(*scrape, "varnhold_change_bytes{drive=\"t\"}"), 2000) << *scrape;
    EXPECT_EQ(Scraped(*scrape, "varnhold_drive_bytes{drive=\"t\"}"), 2005);
    EXPECT_EQ(Scraped(*scrape, "varnhold_drive_bytes{drive=\"u\"}"), 3);
    EXPECT_EQ(Scraped(*scrape, "varnhold_folders{drive=\"u\"}"), 2);
    EXPECT_EQ(Scraped(*scrape,
                      "varnhold_folder_change_bytes{drive=\"t\",folder=\"" + OddFolder() + "\"}"),
              2000)
        << *scrape;
    const std::string walkTime = "varnhold_walk_timestamp_seconds{drive=\"t\"}";
    EXPECT_EQ(Scraped(*scrape, walkTime), *Scraped("\n" + ReadFile(file_), walkTime));
}

} // namespace
