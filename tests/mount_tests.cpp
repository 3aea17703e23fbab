// Mount points judged from the mount table before they are touched, and walks that can always be
// stopped, even while a worker is held inside the system.

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "database/TDataBase.h"
#include "database/Walk.h"
#include "platform/Folder.h"
#include "platform/MountTable.h"
#include "platform/Platform.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using platform::MountPlan;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

using Entries = std::map<std::string, std::int64_t>;

// Used by the tests of the system's own mounts, which Windows has not.
[[maybe_unused]] Entries EntriesOf(const TDataBase& base) {
    Entries entries;
    for (std::size_t i = 0; i < base.size(); ++i)
        entries.emplace(base.Folders()[i], base.Sizes()[i]);
    return entries;
}

TEST(MountTable, ParsesTheKernelsFormat) {
    const auto table = platform::ParseMountTable(
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
        "35 22 0:30 /@home /home rw master:2 unbindable - btrfs /dev/sda2 rw,subvol=/@home\n"
        "40 22 0:41 /a\\040b\\134c /mnt/my\\040disk\\011x rw - fuse.sshfs host:/ rw\n"
        "41 22 0:42 / /mnt/short rw - tmpfs\n"
        "not a mount line\n"
        "x 22 0:43 / /mnt/bad rw - ext4 /dev/sdb rw\n"
        "42 22 0:44 / /mnt/nodash rw ext4 /dev/sdc rw\n");
    ASSERT_EQ(table.size(), 3U);
    EXPECT_EQ(table[0].id, 22U);
    EXPECT_EQ(table[0].parentId, 1U);
    EXPECT_EQ(table[0].device, "8:1");
    EXPECT_EQ(table[0].type, "ext4");
    EXPECT_EQ(table[0].superOptions, "rw,errors=remount-ro");
    EXPECT_EQ(table[1].root, "/@home") << "optional fields up to the dash are passed over";
    EXPECT_EQ(table[1].type, "btrfs");
    EXPECT_EQ(table[2].root, "/a b\\c");
    EXPECT_EQ(table[2].mountPoint, "/mnt/my disk\tx");
    EXPECT_EQ(table[2].type, "fuse.sshfs");
}

// What a plan does at `path` (names below the root joined by '/'): "enter", "leave", "leads",
// or "-" when the plan has nothing there.
std::string KindAt(const MountPlan& plan, std::string_view path) {
    const MountPlan::Folder* folder = plan.Root();
    for (std::size_t at = 0; folder != nullptr && at < path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        folder = folder->Find(path.substr(at, end - at));
        at = end + 1;
    }
    if (folder == nullptr)
        return "-";
    switch (folder->kind) {
    case MountPlan::Kind::Enter:
        return "enter";
    case MountPlan::Kind::Leave:
        return "leave";
    case MountPlan::Kind::Leads:
        return "leads";
    }
    return "?";
}

// A machine's table: / on ext4, /home a btrfs sub-volume, a second disk mounted twice, and the
// mounts that must not be entered.
constexpr std::string_view kMachine =
    "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
    "21 20 0:5 / /proc rw - proc proc rw\n"
    "22 20 0:30 /@home /home rw - btrfs /dev/sda2 rw,subvolid=257,subvol=/@home\n"
    "23 22 0:30 /@home/ann/shared /home/ann/mirror rw - btrfs /dev/sda2 rw,subvol=/@home\n"
    "24 20 8:17 / /mnt/disk rw - xfs /dev/sdb1 rw\n"
    "25 20 8:17 / /mnt/again rw - xfs /dev/sdb1 rw\n"
    "26 20 8:1 /srv/data /srv/mirror rw - ext4 /dev/sda1 rw\n"
    "27 20 8:1 / /srv/whole rw - ext4 /dev/sda1 rw\n"
    "28 20 0:41 / /mnt/laptop rw - fuse.sshfs laptop:/ rw,user_id=0\n"
    "29 20 0:42 / /mnt/nfs rw - nfs4 server:/ rw\n"
    "30 20 0:43 / /tmp rw - tmpfs tmpfs rw\n"
    "31 30 8:33 / /tmp/usb rw - vfat /dev/sdc1 rw\n"
    "32 20 0:44 / /mnt/auto rw - autofs systemd-1 rw\n"
    "33 20 8:49 / /mnt/my\\040disk rw - ext4 /dev/sdd1 rw\n"
    "34 20 8:65 / /mnt/covered/deep rw - ext4 /dev/sde1 rw\n"
    "35 20 0:45 / /mnt/covered rw - tmpfs tmpfs rw\n"
    "36 20 8:81 / /mnt/hidden rw - ext4 /dev/sdf1 rw\n"
    "37 20 0:46 / /mnt/hidden rw - tmpfs tmpfs rw\n"
    "38 24 8:97 / /mnt/disk/inner rw - ext4 /dev/sdg1 rw\n"
    "39 24 8:17 / /mnt/disk/self rw - xfs /dev/sdb1 rw\n";

TEST(MountPlan, EntersOnlyTheRootsOfDiskFileSystemsNotWalkedYet) {
    const MountPlan plan(platform::ParseMountTable(kMachine), "/");
    const std::vector<std::pair<std::string_view, std::string_view>> cases{
        {"proc", "leave"},
        {"home", "enter"},            // a btrfs sub-volume of its own
        {"home/ann", "leads"},        // leads to the bind mount below it
        {"home/ann/mirror", "leave"}, // a folder of a sub-volume bound elsewhere
        {"mnt/disk", "enter"},
        {"mnt/again", "leave"},      // the same disk, already walked
        {"mnt/disk/self", "leave"},  // that disk again, below itself
        {"mnt/disk/inner", "enter"}, // another disk inside an entered one
        {"srv/mirror", "leave"},     // a bind mount of a folder walked anyway
        {"srv/whole", "leave"},      // the root's own file system mounted again
        {"mnt/laptop", "leave"},
        {"mnt/nfs", "leave"},
        {"tmp", "leave"},
        {"tmp/usb", "-"}, // below a mount point left alone: never reached
        {"mnt/auto", "leave"},
        {"mnt/my disk", "enter"},
        {"mnt/covered", "leave"},
        {"mnt/covered/deep", "-"}, // out of sight below a later mount
        {"mnt/hidden", "leave"},   // the later of two mounts at one place is the one seen
        {"srv", "leads"},
        {"usr", "-"},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(KindAt(plan, path), kind) << path;
}

TEST(MountPlan, JudgesFromTheWalksOwnFileSystemBelowItsRoot) {
    const auto table = platform::ParseMountTable(kMachine);
    // A walk of /mnt/disk is in that disk: its mount again below it is not entered, and the
    // mounts above the root are none of its business.
    const MountPlan disk(table, "/mnt/disk");
    EXPECT_EQ(KindAt(disk, "self"), "leave");
    EXPECT_EQ(KindAt(disk, "inner"), "enter");
    EXPECT_EQ(KindAt(disk, "mnt"), "-");
    // A walk of a folder of the sub-volume /home.
    const MountPlan home(table, "/home/ann");
    EXPECT_EQ(KindAt(home, "mirror"), "leave");
    // No mount point below the root: no plan to follow.
    EXPECT_EQ(MountPlan(table, "/usr").Root(), nullptr);
    EXPECT_EQ(MountPlan({}, "/").Root(), nullptr);
}

// The file system itself, but with a mount plan of the test's choosing, and every folder it is
// asked to open noted.
class PlannedMounts final : public platform::FolderSource {
public:
    explicit PlannedMounts(std::string table, std::string root)
        : table_(std::move(table)), root_(std::move(root)) {}
    [[nodiscard]] platform::OpenFolder OpenChild(const platform::OpenFolder& parent,
                                                 std::string_view name, int& error) const override {
        std::lock_guard lock(mutex_);
        opened_.emplace_back(name);
        return FolderSource::OpenChild(parent, name, error);
    }
    [[nodiscard]] MountPlan Mounts(const platform::OpenFolder&) const override {
        return {platform::ParseMountTable(table_), root_};
    }
    [[nodiscard]] std::vector<std::string> Opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }

private:
    std::string table_, root_;
    mutable std::mutex mutex_;
    mutable std::vector<std::string> opened_;
};

#ifndef _WIN32 // the system's listing leaves a mount point unlooked-at
TEST(MountPlan, TheWalkNeverOpensAMountPointItLeavesAlone) {
    const TempFolder tree;
    WriteFile(tree.path() / "data/f", std::string(50, 'x'));
    WriteFile(tree.path() / "net/remote/g", std::string(9, 'x'));
    WriteFile(tree.path() / "disk/h", std::string(4, 'x'));
    WriteFile(tree.path() / "file", std::string(3, 'x')); // a file mount point counts 0
    const PlannedMounts source("1 0 8:1 / /drive rw - ext4 /dev/sda1 rw\n"
                               "2 1 0:50 / /drive/net rw - fuse.sshfs host: rw\n"
                               "3 1 8:17 / /drive/disk rw - ext4 /dev/sdb1 rw\n"
                               "4 1 8:1 /x /drive/file rw - ext4 /dev/sda1 rw\n",
                               "/drive");
    for (unsigned threads : {1U, 8U}) {
        TDataBase::ScanOptions options;
        options.threads = threads;
        options.source = &source;
        const auto base = TDataBase::CreateScan("c:", tree.path().string(), options);
        EXPECT_EQ(EntriesOf(*base),
                  (Entries{{"c:", 0}, {"c:\\data", 50}, {"c:\\net", 0}, {"c:\\disk", 4}}))
            << threads << " threads";
        EXPECT_TRUE(base->Unreadable().empty());
    }
    for (const std::string& name : source.Opened())
        EXPECT_NE(name, "net");
}
#endif

class StoppingAStuckWalk : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(tree_.path() / "a/stuck/x", "1");
        WriteFile(tree_.path() / "b/c", "22");
    }
    void TearDown() override {
        platform::SetMessageHandler(nullptr);
        source_->Release();
    }
    TempFolder tree_;
    const testsupport::StuckFolders* source_ = testsupport::NewStuckFolders();
};

TEST_F(StoppingAStuckWalk, ACancelReturnsWhileAWorkerIsHeldInTheSystem) {
    for (unsigned threads : {1U, 4U}) {
        source_ = testsupport::NewStuckFolders();
        database::WalkProgress progress;
        // The window's Esc, or Ctrl+C, once the worker is stuck.
        platform::SetMessageHandler([&] {
            if (source_->Held())
                progress.cancel = true;
        });
        database::WalkOptions options;
        options.threads = threads;
        options.source = source_;
        options.progress = &progress;
        EXPECT_THROW(database::Walk("c:", tree_.path().string(), options,
                                    [](std::string_view, std::uint64_t, std::uint64_t) {}),
                     database::WalkCancelled)
            << threads << " threads";
        EXPECT_TRUE(source_->Held());
        source_->Release();
    }
}

// A drive whose root is a mount that never answers: Ctrl+C, a timeout or the window's Esc still
// end the walk, since a worker, not the caller, waits for the root.
TEST_F(StoppingAStuckWalk, ACancelReturnsWhileTheRootIsHeldInTheSystem) {
    const testsupport::StuckFolders* stuckRoot = testsupport::NewStuckFolders(true);
    database::WalkProgress progress;
    platform::SetMessageHandler([&] {
        if (stuckRoot->Held())
            progress.cancel = true;
    });
    database::WalkOptions options;
    options.source = stuckRoot;
    options.progress = &progress;
    EXPECT_THROW(database::Walk("c:", tree_.path().string(), options,
                                [](std::string_view, std::uint64_t, std::uint64_t) {}),
                 database::WalkCancelled);
    EXPECT_TRUE(stuckRoot->Held());
    stuckRoot->Release();
}

TEST_F(StoppingAStuckWalk, AFailureReturnsWhileAWorkerIsHeldInTheSystem) {
    WriteFile(tree_.path() / "b/broken/y", "1");
    database::WalkOptions options;
    options.threads = 4;
    options.source = source_;
    try {
        database::Walk("c:", tree_.path().string(), options,
                       [](std::string_view, std::uint64_t, std::uint64_t) {});
        ADD_FAILURE() << "the walk passed over an I/O error";
    } catch (const platform::FileError& error) {
        EXPECT_NE(std::string(error.what()).find("c:\\b\\broken"), std::string::npos)
            << error.what();
    }
}

TEST(WalkFailures, NameFoldersWithoutTheirControlBytes) {
    EXPECT_EQ(database::DescribeFolder("c:\\a\x1b[2Jb\x07\n", "/a\x1b[2Jb\x07\n\x7f"),
              "c:\\a?[2Jb\?\? (/a?[2Jb\?\?\?)");
}

#ifndef _WIN32
// Runs `body` in a child process with a mount namespace of its own, where it may mount what it
// likes; gives what the child wrote, or nothing when this machine cannot do that (not root).
std::optional<std::string> InMountNamespace(const std::function<std::string()>& body) {
    if (::geteuid() != 0)
        return std::nullopt;
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string text;
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            text = "SKIP: no mount namespace here";
        } else {
            try {
                text = body();
            } catch (const std::exception& error) {
                text = std::string("FAILED: ") + error.what();
            }
        }
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t put = ::write(channel[1], text.data() + at, text.size() - at);
            if (put <= 0)
                break;
            at += static_cast<std::size_t>(put);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return text;
}

// A FUSE mount with no daemon behind it: `state` "dead" (its connection gone), "hung" (nobody
// ever answers) or "foreign" (another user's, which root may not enter).
void MountFuse(const fs::path& at, std::string_view state) {
    const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0)
        throw std::runtime_error("no /dev/fuse");
    const std::string user = state == "foreign" ? "65534" : "0";
    const std::string options =
        "fd=" + std::to_string(device) + ",rootmode=40000,user_id=" + user + ",group_id=" + user;
    if (::mount("test", at.c_str(), "fuse.sshfs", 0, options.c_str()) != 0)
        throw std::runtime_error("cannot mount FUSE at " + at.string());
    if (state == "dead")
        ::close(device); // the hung and foreign ones keep theirs open, unanswered
}

TEST(MountedBelowADrive, DeadHungForeignAndBoundMountsCountZeroAndStopNothing) {
    const TempFolder tree;
    const fs::path root = tree.path();
    WriteFile(root / "data/f", std::string(5000, 'x'));
    WriteFile(root / "keep/g", std::string(7, 'x'));
    for (const char* folder : {"mirror", "dead", "hung", "foreign", "keep/loop", "ram"})
        fs::create_directories(root / folder);
    const std::optional<std::string> result = InMountNamespace([&] {
        MountFuse(root / "dead", "dead");
        MountFuse(root / "hung", "hung");
        MountFuse(root / "foreign", "foreign");
        if (::mount((root / "data").c_str(), (root / "mirror").c_str(), nullptr, MS_BIND,
                    nullptr) != 0 ||
            ::mount(root.c_str(), (root / "keep/loop").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount("tmpfs", (root / "ram").c_str(), "tmpfs", 0, nullptr) != 0)
            return std::string("FAILED: cannot mount");
        WriteFile(root / "ram/big", std::string(100, 'x'));
        std::string text;
        for (unsigned threads : {1U, 8U}) {
            TDataBase::ScanOptions options;
            options.threads = threads;
            const auto base = TDataBase::CreateScan("c:", root.string(), options);
            for (const auto& [path, bytes] : EntriesOf(*base))
                text += path + "=" + std::to_string(bytes) + "\n";
            text += "unreadable: " + std::to_string(base->Unreadable().size()) + "\n";
        }
        return text;
    });
    if (!result)
        GTEST_SKIP() << "mounting needs root";
    if (result->starts_with("SKIP"))
        GTEST_SKIP() << *result;
    const std::string once = "c:=0\n"
                             "c:\\data=5000\n"
                             "c:\\dead=0\n"
                             "c:\\foreign=0\n"
                             "c:\\hung=0\n"
                             "c:\\keep=7\n"
                             "c:\\keep\\loop=0\n"
                             "c:\\mirror=0\n"
                             "c:\\ram=0\n"
                             "unreadable: 0\n";
    EXPECT_EQ(*result, once + once);
}
#endif

} // namespace
