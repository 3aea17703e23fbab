// The Debian package as a user gets it: its files, its dependencies, and both programs run from
// the unpacked package with a home of their own, keeping baselines and drives per user.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace fs = std::filesystem;
using testsupport::ProcessResult;
using testsupport::Program;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        package_ = new TempFolder;
        const ProcessResult made = Shell(
            Program("cpack") + " -G DEB --config '" VARNHOLD_BUILD_DIR "/CPackConfig.cmake' -B '" +
            package_->path().string() + "'");
        ASSERT_EQ(made.status, 0) << made.out << made.err;
        for (const auto& entry : fs::directory_iterator(package_->path())) {
            if (entry.path().extension() == ".deb")
                deb_ = entry.path().string();
        }
        ASSERT_FALSE(deb_.empty());
    }
    static void TearDownTestSuite() {
        delete package_;
        package_ = nullptr;
    }
    static ProcessResult Shell(const std::string& command) {
        const TempFolder scratch;
        return testsupport::RunShell(command, scratch);
    }
    // Runs `command` with a home and XDG folders of this test's own; {cli} and {window} stand
    // for the programs of the unpacked package.
    ProcessResult RunInstalled(const std::string& environment, std::string command) const {
        for (const std::string program : {"cli", "window"}) {
            const std::string mark = "{" + program + "}";
            const std::string path =
                "'" + (root_ / (program == "cli" ? "usr/bin/varnhold-cli" : "usr/bin/varnhold")) +
                "'";
            for (std::size_t at; (at = command.find(mark)) != std::string::npos;)
                command.replace(at, mark.size(), path);
        }
        return Shell("cd '" + work_.path().string() + "' && unset XDG_DATA_HOME XDG_CONFIG_HOME" +
                     " && export HOME='" + (work_ / "home") + "' " + environment + " && " +
                     command);
    }
    void Unpack() const {
        const ProcessResult unpacked =
            Shell(Program("dpkg-deb") + " -x '" + deb_ + "' '" + root_.path().string() + "'");
        ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    }

    static inline TempFolder* package_ = nullptr;
    static inline std::string deb_;
    TempFolder root_, work_, tree_;
};

TEST_F(Package, HoldsTheProgramsDesktopEntryIconAndHelp) {
    const ProcessResult listing =
        Shell(Program("dpkg-deb") + " --fsys-tarfile '" + deb_ + "' | " + Program("tar") + " -t");
    ASSERT_EQ(listing.status, 0) << listing.err;
    std::set<std::string> files;
    for (const std::string& line : Lines(listing.out)) {
        if (!line.ends_with("/"))
            files.insert(line);
    }
    EXPECT_EQ(files, (std::set<std::string>{
                         "./usr/bin/varnhold",
                         "./usr/bin/varnhold-cli",
                         "./usr/share/applications/varnhold.desktop",
                         "./usr/share/doc/varnhold/ReadMe.txt",
                         "./usr/share/icons/hicolor/scalable/apps/varnhold.svg",
                         "./usr/share/mime/packages/varnhold.xml",
                     }));

    // Found by dpkg-shlibdeps from what the programs link, and the SVG plugin Qt loads.
    const std::string depends = Shell(Program("dpkg-deb") + " -f '" + deb_ + "' Depends").out;
    for (const char* package : {"libc6", "libstdc++6", "libqt6widgets6", "libqt6svg6"})
        EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;

    Unpack();
    const ProcessResult valid = Shell(Program("desktop-file-validate") + " '" +
                                      (root_ / "usr/share/applications/varnhold.desktop") + "'");
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
    EXPECT_EQ(valid.out, "");
}

TEST_F(Package, UnpackedProgramsKeepBaselinesAndDrivesPerUser) {
    Unpack();
    WriteFile(tree_.path() / "docs/a", "12345");
    const std::string tree = fs::canonical(tree_.path()).string();
    const std::string xdg =
        "XDG_DATA_HOME='" + (work_ / "data") + "' XDG_CONFIG_HOME='" + (work_ / "config") + "'";

    ASSERT_EQ(RunInstalled(xdg, "{cli} drives add t " + tree).status, 0);
    EXPECT_EQ(fs::read_symlink(work_.path() / "config/varnhold/drives/t"), tree);
    const ProcessResult saved = RunInstalled(xdg, "{cli} save-default t");
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(fs::is_regular_file(work_.path() / "data/varnhold/default/t.vnh"));

    WriteFile(tree_.path() / "docs/b", std::string(1000, 'x'));
    const ProcessResult checked = RunInstalled(xdg, "{cli} check t");
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_NE(checked.out.find("t:\\docs\t+1,000\n"), std::string::npos) << checked.out;

    // Without XDG folders named, the usual places under the home folder.
    ASSERT_EQ(RunInstalled("", "{cli} drives add u " + tree).status, 0);
    ASSERT_EQ(RunInstalled("", "{cli} save-default u").status, 0);
    EXPECT_TRUE(fs::is_symlink(work_.path() / "home/.config/varnhold/drives/u"));
    EXPECT_TRUE(fs::is_regular_file(work_.path() / "home/.local/share/varnhold/default/u.vnh"));

    // The installed copy writes nothing beside its programs.
    std::set<std::string> bin;
    for (const auto& entry : fs::directory_iterator(root_.path() / "usr/bin"))
        bin.insert(entry.path().filename().string());
    EXPECT_EQ(bin, (std::set<std::string>{"varnhold", "varnhold-cli"}));
}

// The line of `file` that starts with `key`, without the key.
std::string LineAfter(const fs::path& file, const std::string& key) {
    std::istringstream in(ReadFile(file));
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(key))
            return line.substr(key.size());
    }
    return {};
}

// Replaces every `from` in `text` by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// A systemd unit without User= and Icinga's checks run without HOME, as bare as `env -i`: the
// installed companion finds the home of its user in the user database, which a passwd file of
// this test's own stands for (through nss_wrapper), so the test never writes the real home.
TEST_F(Package, AServiceWithoutHomeFindsTheBaselineOfItsUser) {
    Unpack();
    WriteFile(tree_.path() / "docs/a", "12345");
    const std::string account = work_ / "account";
    WriteFile(work_.path() / "passwd", "varnhold:x:" + std::to_string(::geteuid()) + ":" +
                                           std::to_string(::getegid()) + ":Varnhold:" + account +
                                           ":/bin/sh\n");
    WriteFile(work_.path() / "group", "varnhold:x:" + std::to_string(::getegid()) + ":\n");
    // A sanitizer build of the programs would refuse to start with the preload ahead of its
    // own runtime; the option is ignored by every other build.
    const std::string bare = Program("env") +
                             " -i PATH=/usr/bin:/bin LD_PRELOAD=libnss_wrapper.so "
                             "ASAN_OPTIONS=verify_asan_link_order=0 "
                             "NSS_WRAPPER_PASSWD='" +
                             (work_ / "passwd") + "' NSS_WRAPPER_GROUP='" + (work_ / "group") +
                             "' ";
    // Without the stand-in user database the programs would write the real home of this
    // account: where the preload does not take, there is nothing this test can show.
    const ProcessResult who = RunInstalled("", bare + Program("id") + " -un");
    if (who.out != "varnhold\n")
        GTEST_SKIP() << "libnss_wrapper does not take effect here: id -un printed '" << who.out
                     << "' " << who.err;
    const std::string tree = fs::canonical(tree_.path()).string();
    const ProcessResult added = RunInstalled("", bare + "{cli} drives add t " + tree);
    ASSERT_EQ(added.status, 0) << added.out << added.err;
    EXPECT_TRUE(fs::is_symlink(account + "/.config/varnhold/drives/t"));

    const ProcessResult without = RunInstalled("", bare + "{cli} check t");
    EXPECT_EQ(without.status, 1);
    EXPECT_NE(without.err.find("has no baseline in " + account + "/.local/share/varnhold/default/"),
              std::string::npos)
        << without.err;

    // Saved as the README says, by the same user in a login shell (sudo -H sets HOME).
    const ProcessResult saved = RunInstalled("", "HOME='" + account + "' {cli} save-default t");
    ASSERT_EQ(saved.status, 0) << saved.err;
    WriteFile(tree_.path() / "docs/b", std::string(1000, 'x'));

    // The contrib unit's command as written, only its program and metrics folder moved here.
    std::string unit = LineAfter(
        fs::path(VARNHOLD_SOURCE_DIR) / "contrib/systemd/varnhold-metrics@.service", "ExecStart=");
    unit = Replaced(Replaced(unit, "%i", "t"), "/var/lib/prometheus/node-exporter/", work_ / "");
    unit = Replaced(unit, "/usr/bin/varnhold-cli", "{cli}");
    const ProcessResult service = RunInstalled("", bare + unit);
    EXPECT_EQ(service.status, 0) << unit << "\n" << service.err;
    EXPECT_TRUE(service.out.starts_with("drive t: +")) << service.out;
    EXPECT_EQ(std::count(service.out.begin(), service.out.end(), '\n'), 1) << service.out;
    EXPECT_NE(
        ReadFile(work_.path() / "varnhold-t.prom").find("varnhold_change_bytes{drive=\"t\"} 1000"),
        std::string::npos);

    const ProcessResult check = RunInstalled("", bare + "{cli} check t --nagios");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(check.out.starts_with("VARNHOLD OK - drive t: +")) << check.out;
}

// A file manager opens a .vnh file with the window: the package's MIME type claims the name,
// the desktop entry opens that type, and its command line hands the file over as the one
// argument the window loads. The system's tools build their databases from the unpacked files.
TEST_F(Package, DatabaseFilesOpenInTheWindow) {
    Unpack();
    const std::string share = root_ / "usr/share";
    const ProcessResult mime = Shell(Program("update-mime-database") + " '" + share + "/mime'");
    ASSERT_EQ(mime.status, 0) << mime.err;
    EXPECT_NE(ReadFile(share + "/mime/globs2").find(":application/x-varnhold-database:*.vnh"),
              std::string::npos);
    const ProcessResult desktop =
        Shell(Program("update-desktop-database") + " '" + share + "/applications'");
    ASSERT_EQ(desktop.status, 0) << desktop.err;
    EXPECT_NE(ReadFile(share + "/applications/mimeinfo.cache")
                  .find("application/x-varnhold-database=varnhold.desktop;"),
              std::string::npos);
    // %f: one file, as its path, which is all the window takes besides its options.
    EXPECT_EQ(LineAfter(share + "/applications/varnhold.desktop", "Exec="), "varnhold %f");
}

TEST_F(Package, UnpackedWindowProgramStarts) {
    Unpack();
    const ProcessResult version = RunInstalled("", "{window} --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "varnhold 1.0.3.11\n");
    // Still running after two seconds, when it is ended by SIGTERM (status 143): it found its
    // libraries and plugins and shows its window.
    const ProcessResult started = RunInstalled("QT_QPA_PLATFORM=offscreen",
                                               "{window} & sleep 2; kill $! && wait $!; echo $?");
    EXPECT_EQ(started.out, "143\n") << started.err;
}

} // namespace
