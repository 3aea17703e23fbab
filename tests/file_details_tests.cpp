// What a walk keeps below the folder (each folder's file count, its largest files by name, the
// bytes per owner) and how snapshots carry it, whole and as changes.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "database/TDataBase.h"
#include "history/SnapshotFormat.h"
#include "platform/Folder.h"
#include "platform/Platform.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using database::FileDetails;
using database::KeptFile;
using database::OwnerBytes;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

std::size_t IndexOf(const TDataBase& base, const std::string& folder) {
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (base.Folders()[i] == folder)
            return i;
    }
    ADD_FAILURE() << "no folder " << folder;
    return 0;
}

std::vector<std::string> KeptNames(const TDataBase& base, const std::string& folder) {
    std::vector<std::string> names;
    for (const KeptFile& file :
         base.Details()->KeptOf(static_cast<std::uint32_t>(IndexOf(base, folder))))
        names.push_back(file.name);
    return names;
}

TDataBase::ScanOptions Keeping(unsigned most, std::int64_t least, unsigned threads = 8) {
    TDataBase::ScanOptions options;
    options.threads = threads;
    options.files = database::FileKeeping{most, least};
    return options;
}

TEST(FileDetailsWalk, KeepsTheLargestFilesOfEachFolderAndCountsTheRest) {
    TempFolder tree;
    // Six files above the threshold in one folder, of which four are kept; two small ones.
    for (std::size_t i = 1; i <= 6; ++i)
        WriteFile(tree.path() / "big" / ("f" + std::to_string(i)), std::string(i * 1000, 'x'));
    WriteFile(tree.path() / "big/small1", std::string(10, 'x'));
    WriteFile(tree.path() / "big/small2", std::string(999, 'x'));
    // A tie in size is broken by name, so no listing order changes the choice.
    WriteFile(tree.path() / "ties/b", std::string(2000, 'x'));
    WriteFile(tree.path() / "ties/a", std::string(2000, 'x'));
    fs::create_directories(tree.path() / "empty");

    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        const auto base =
            TDataBase::CreateScan("c:", tree.path().string(), Keeping(4, 1000, threads));
        ASSERT_NE(base->Details(), nullptr);
        const FileDetails& details = *base->Details();
        ASSERT_EQ(details.fileCounts.size(), base->size());
        EXPECT_EQ(KeptNames(*base, "c:\\big"), (std::vector<std::string>{"f6", "f5", "f4", "f3"}));
        EXPECT_EQ(details.FileCount(static_cast<std::uint32_t>(IndexOf(*base, "c:\\big"))), 8u);
        EXPECT_EQ(KeptNames(*base, "c:\\ties"), (std::vector<std::string>{"a", "b"}));
        EXPECT_TRUE(KeptNames(*base, "c:\\empty").empty());
        EXPECT_EQ(details.FileCount(static_cast<std::uint32_t>(IndexOf(*base, "c:\\empty"))), 0u);
        const KeptFile& largest =
            details.KeptOf(static_cast<std::uint32_t>(IndexOf(*base, "c:\\big")))[0];
        EXPECT_EQ(largest.length, 6000);
        EXPECT_GE(largest.disk, 6000);
    }

    // Nothing kept: only the folders.
    TDataBase::ScanOptions without;
    without.files.reset();
    EXPECT_EQ(TDataBase::CreateScan("c:", tree.path().string(), without)->Details(), nullptr);
}

#ifndef _WIN32
// The sums per owner name of `folder`: {length, disk}.
std::map<std::string, std::pair<std::int64_t, std::int64_t>> OwnersOf(const TDataBase& base,
                                                                      const std::string& folder) {
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> sums;
    const FileDetails& details = *base.Details();
    for (const OwnerBytes& sum :
         details.OwnersOf(static_cast<std::uint32_t>(IndexOf(base, folder))))
        sums[details.owners[sum.owner]] = {sum.length, sum.disk};
    return sums;
}

// The drive and the folders two levels below its root sum their subtrees per owner; a file with
// several names takes its room once, for its owner, as the drive's count does.
TEST(FileDetailsWalk, SumsTheBytesOfEachOwnerDownToTwoLevels) {
    TempFolder tree;
    WriteFile(tree.path() / "home/ann/docs/deep/a", std::string(3000, 'x'));
    WriteFile(tree.path() / "home/ann/b", std::string(500, 'x'));
    WriteFile(tree.path() / "home/bob/c", std::string(700, 'x'));
    fs::create_hard_link(tree.path() / "home/ann/b", tree.path() / "home/bob/link-to-b");
    const bool root = ::geteuid() == 0;
    const std::uint32_t other = 54321; // an account number nobody has
    if (root) {
        ASSERT_EQ(::lchown((tree.path() / "home/bob/c").c_str(), other, other), 0);
    }

    const auto base = TDataBase::CreateScan("c:", tree.path().string(), Keeping(8, kMiB));
    const std::string me = platform::AccountName(static_cast<std::uint32_t>(::geteuid()));
    ASSERT_FALSE(me.empty());
    const auto ann = OwnersOf(*base, "c:\\home\\ann");
    ASSERT_EQ(ann.size(), 1u);
    EXPECT_EQ(ann.at(me).first, 3500) << "the whole subtree, two levels and more below";
    // Below the owners' depth, nothing of its own.
    EXPECT_TRUE(OwnersOf(*base, "c:\\home\\ann\\docs").empty());

    const auto drive = OwnersOf(*base, "c:");
    std::int64_t lengths = 0;
    std::int64_t room = 0;
    for (const auto& [owner, sums] : drive) {
        lengths += sums.first;
        room += sums.second;
    }
    EXPECT_EQ(lengths, 3000 + 500 + 700 + 500) << "every name counts its length";
    // The folders' own room is no owner's; the files' is, each file's once.
    std::int64_t filesRoom = 0;
    for (const char* file : {"home/ann/docs/deep/a", "home/ann/b", "home/bob/c"}) {
        struct stat info {};
        ASSERT_EQ(::lstat((tree.path() / file).c_str(), &info), 0);
        filesRoom += info.st_blocks * 512;
    }
    EXPECT_EQ(room, filesRoom);
    if (root) {
        // An account the system does not know goes by its number.
        EXPECT_EQ(drive.at(std::to_string(other)).first, 700);
        EXPECT_EQ(OwnersOf(*base, "c:\\home\\bob").at(std::to_string(other)).first, 700);
    }
}
#endif

// A walk reads owners where its listing gives them; where it does not (Windows), only when asked.
// A walk that read none says so, rather than passing for one whose files are nobody's.
TEST(FileDetailsWalk, OwnersAreReadWhereTheListingGivesThemOrWhenAsked) {
    TempFolder tree;
    WriteFile(tree.path() / "home/ann/a", std::string(3000, 'x'));
    WriteFile(tree.path() / "b", std::string(500, 'x'));
    int error = 0;
    const platform::OpenFolder folder = platform::OpenFolder::Open(tree.path().string(), error);
    ASSERT_TRUE(folder.valid()) << error;
    const std::uint32_t owner = folder.OwnerOf("b");
    ASSERT_NE(owner, platform::FolderEntry::kUnknownOwner);
    const std::string name = platform::AccountName(owner);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(folder.OwnerOf("no such file"), platform::FolderEntry::kUnknownOwner);

    for (const bool ask : {false, true}) {
        SCOPED_TRACE(ask);
        TDataBase::ScanOptions options = Keeping(8, kMiB);
        options.askOwners = ask;
        const auto base = TDataBase::CreateScan("c:", tree.path().string(), options);
        const FileDetails& details = *base->Details();
        const bool read = ask || platform::kListingGivesOwners;
        EXPECT_EQ(details.OwnersRead(), read);
        if (!read) {
            EXPECT_TRUE(details.ownerBytes.empty());
            continue;
        }
        ASSERT_EQ(details.owners, std::vector<std::string>{name});
        const auto drive = details.OwnersOf(static_cast<std::uint32_t>(IndexOf(*base, "c:")));
        ASSERT_EQ(drive.size(), 1u);
        EXPECT_EQ(drive[0].length, 3500);
    }
}

TEST(FileDetails, OwnersAreReadWhereAnyFileHasAnOwnersSum) {
    FileDetails noFiles;
    noFiles.fileCounts.assign(2, 0);
    EXPECT_TRUE(noFiles.OwnersRead()) << "a drive without files has no owner to read";
    FileDetails unread;
    unread.fileCounts.assign(2, 0);
    unread.fileCounts[1] = 3;
    EXPECT_FALSE(unread.OwnersRead());
    FileDetails read = unread;
    read.owners = {"ann"};
    read.ownerBytes = {OwnerBytes{1, 0, 5, 8}};
    EXPECT_TRUE(read.OwnersRead());
}

// ---- Snapshots -------------------------------------------------------------------------------

struct Folder {
    std::string path;
    std::int64_t length;
    std::uint32_t files;
    std::vector<KeptFile> kept; // folder numbers are filled in
    std::vector<std::pair<std::string, std::int64_t>> owners;
};

// A base of both counts (the room: the length rounded up to 4 KiB) with details as given.
std::unique_ptr<TDataBase> BaseOf(const std::vector<Folder>& folders) {
    TDataBase::Builder builder("t", true);
    auto details = std::make_shared<FileDetails>();
    details->keeping = {8, kMiB};
    std::map<std::string, std::uint32_t> names;
    for (std::uint32_t i = 0; i < folders.size(); ++i) {
        const Folder& folder = folders[i];
        builder.Add(folder.path, folder.length, (folder.length + 4095) / 4096 * 4096);
        details->fileCounts.push_back(folder.files);
        for (KeptFile file : folder.kept) {
            file.folder = i;
            details->kept.push_back(file);
        }
        for (const auto& [owner, bytes] : folder.owners) {
            const auto [at, added] =
                names.emplace(owner, static_cast<std::uint32_t>(details->owners.size()));
            if (added)
                details->owners.push_back(owner);
            details->ownerBytes.push_back({i, at->second, bytes, bytes});
        }
    }
    builder.SetDetails(details);
    return builder.Finish();
}

std::vector<Folder> Before() {
    return {
        {"c:\\a", 5 * kMiB, 3, {{0, "video", 4 * kMiB, 4 * kMiB}, {0, "clip", kMiB, kMiB}}, {}},
        {"c:\\b", 2 * kMiB, 1, {{0, "disk.img", 2 * kMiB, 4096}}, {}},
        {"c:\\b\\c", 100, 1, {}, {}},
        {"c:\\gone", 9 * kMiB, 1, {{0, "old", 9 * kMiB, 9 * kMiB}}, {}},
        {"c:", 10, 1, {}, {{"ann", 10 * kMiB}, {"bob", 6 * kMiB}}},
    };
}

TEST(FileDetailsSnapshots, AFullBodyGivesBackEveryDetail) {
    const auto base = BaseOf(Before());
    const auto back = history::DecodeFull(history::EncodeFull(*base), "t");
    ASSERT_NE(back->Details(), nullptr);
    EXPECT_EQ(*back->Details(), *base->Details());
}

// Each change a walk can meet between two moments; the delta gives back the later details
// exactly, and holds only the folders that changed.
TEST(FileDetailsSnapshots, ADeltaGivesBackTheLaterDetailsForEveryKindOfChange) {
    using Change = std::function<void(std::vector<Folder>&)>;
    const std::pair<const char*, Change> cases[] = {
        {"nothing",
         [](std::vector<Folder>&) {
         }},
        {"a file grows",
         [](std::vector<Folder>& f) {
             f[0].kept[0].length = 6 * kMiB;
         }},
        {"a file moves to another folder",
         [](std::vector<Folder>& f) {
             f[1].kept.push_back(f[0].kept[1]);
             f[0].kept.pop_back();
         }},
        {"a file is replaced by a smaller one",
         [](std::vector<Folder>& f) {
             f[0].kept[0] = {0, "video", 100, 4096};
             std::swap(f[0].kept[0], f[0].kept[1]);
         }},
        {"a file crosses the threshold",
         [](std::vector<Folder>& f) {
             f[2].kept.push_back({0, "grew", 2 * kMiB, 2 * kMiB});
         }},
        {"a folder goes, another comes",
         [](std::vector<Folder>& f) {
             f.erase(f.begin() + 3);
             f.insert(f.begin() + 3, Folder{"c:\\new", kMiB, 4, {{0, "n", kMiB, kMiB}}, {}});
         }},
        {"files are counted anew",
         [](std::vector<Folder>& f) {
             f[2].files = 40;
         }},
        {"an owner takes over",
         [](std::vector<Folder>& f) {
             f[4].owners = {{"bob", 16 * kMiB}};
         }},
        {"a new owner comes",
         [](std::vector<Folder>& f) {
             f[4].owners.push_back({"cy", 1});
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        std::vector<Folder> later = Before();
        change(later);
        const auto from = BaseOf(Before());
        const auto to = BaseOf(later);
        std::uint64_t changes = 0;
        const std::string delta = history::EncodeDelta(*from, *to, changes);
        const auto back = history::DecodeDelta(delta, *from, "t");
        ASSERT_NE(back->Details(), nullptr);
        EXPECT_EQ(*back->Details(), *to->Details());
        EXPECT_EQ(back->Folders().size(), to->Folders().size());
    }

    // Unchanged details cost the delta a few bytes, not a copy of them.
    const auto from = BaseOf(Before());
    std::uint64_t changes = 0;
    const std::string same = history::EncodeDelta(*from, *from, changes);
    EXPECT_LT(same.size(), 40u) << same.size();
}

// A walk kept its files, the other did not: a delta between them still gives each its own.
TEST(FileDetailsSnapshots, ADeltaJoinsABaseWithoutDetailsAndOneWithThem) {
    const auto with = BaseOf(Before());
    TDataBase::Builder plain("t", true);
    for (std::size_t i = 0; i < with->size(); ++i)
        plain.Add(with->Folders()[i], with->Sizes(database::Measure::Length)[i],
                  with->Sizes(database::Measure::Disk)[i]);
    const auto without = plain.Finish();
    std::uint64_t changes = 0;
    const auto gained =
        history::DecodeDelta(history::EncodeDelta(*without, *with, changes), *without, "t");
    ASSERT_NE(gained->Details(), nullptr);
    EXPECT_EQ(*gained->Details(), *with->Details());
    const auto lost =
        history::DecodeDelta(history::EncodeDelta(*with, *without, changes), *with, "t");
    EXPECT_EQ(lost->Details(), nullptr);
}

} // namespace
