// Walks that leave folders out, and where a drive's patterns come from: this program's own
// folders, the ignore file beside the baseline, and the patterns given for one walk.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "database/DriveExclusions.h"
#include "database/Exclusions.h"
#include "database/TDataBase.h"
#include "platform/Folder.h"
#include "platform/Places.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;
using database::Exclusions;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

using Entries = std::vector<std::pair<std::string, std::int64_t>>;

// In byte order: the walk lists sub-folders in the order the file system gives them.
Entries SortedEntriesOf(const TDataBase& base) {
    // Folders() and Sizes() are parallel by index. Sorting the pairs orders by folder name, so
    // runs with different thread counts compare equal.
    Entries entries;
    for (std::size_t i = 0; i < base.size(); ++i)
        entries.emplace_back(base.Folders()[i], base.Sizes()[i]);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The file system, with the name of every folder the walk opens below the root written down.
class OpenedFolders final : public platform::FolderSource {
public:
    // Records the name before delegating, so a folder counts as opened even if opening it then
    // fails. The lock is needed because a walk with several threads calls this concurrently. A
    // multiset shows a folder opened twice.
    [[nodiscard]] platform::OpenFolder OpenChild(const platform::OpenFolder& parent,
                                                 std::string_view name, int& error) const override {
        {
            const std::lock_guard lock(mutex_);
            opened_.emplace(name);
        }
        return FolderSource::OpenChild(parent, name, error);
    }
    [[nodiscard]] std::multiset<std::string> Opened() const {
        const std::lock_guard lock(mutex_);
        return opened_;
    }

private:
    // Mutable because both OpenChild and Opened are const.
    mutable std::mutex mutex_;
    mutable std::multiset<std::string> opened_;
};

// Patterns compare names the way the platform's file system does: folding A-Z where names ignore
// case, byte for byte elsewhere.
constexpr Exclusions::LetterCase kSystemCase = platform::kNamesIgnoreCase
                                                   ? Exclusions::LetterCase::IgnoreAscii
                                                   : Exclusions::LetterCase::Exact;

class ExclusionWalk : public ::testing::TestWithParam<unsigned> {
protected:
    // keep/ and src/build/ stay; node_modules at any depth, /build, and /cache with everything
    // below it (a pattern cannot take back what lies below a folder left out) go.
    void SetUp() override {
        // Each entry's size counts only the folder's own files. So the root gets 1 from f, keep
        // gets 3, src gets 0 and src/build gets 2.
        WriteFile(tree_.path() / "keep/a", "123");
        WriteFile(tree_.path() / "node_modules/lib/x", "12345");
        WriteFile(tree_.path() / "src/node_modules/y", "1234");
        WriteFile(tree_.path() / "src/build/z", "12");
        WriteFile(tree_.path() / "build/out/w", "1");
        WriteFile(tree_.path() / "cache/keepme/v", "1");
        WriteFile(tree_.path() / "cache/c", "12");
        WriteFile(tree_.path() / "f", "1");
    }

    TempFolder tree_;
};

// node_modules/ drops both node_modules folders, /build drops only the root one, and /cache drops
// cache together with keepme despite the "!" line.
TEST_P(ExclusionWalk, LeftOutFoldersAreNeverOpenedAndHaveNoEntry) {
    const std::vector<std::string> patterns{"# churn", "node_modules/", "/build", "/cache",
                                            "!/cache/keepme"};
    OpenedFolders source;
    TDataBase::ScanOptions options;
    options.threads = GetParam();
    options.source = &source;
    options.exclusions = std::make_shared<const Exclusions>(patterns, kSystemCase);
    const auto base = TDataBase::CreateScan("c:", tree_.path().string(), options);

    EXPECT_EQ(SortedEntriesOf(*base),
              (Entries{{"c:", 1}, {"c:\\keep", 3}, {"c:\\src", 0}, {"c:\\src\\build", 2}}));
    EXPECT_TRUE(base->Unreadable().empty());
    // Once each: "build" is src/build, never the left-out /build.
    EXPECT_EQ(source.Opened(), (std::multiset<std::string>{"keep", "src", "build"}));
    // The base keeps the pattern lines it was walked with, minus the comment.
    EXPECT_EQ(base->Exclusions(),
              (std::vector<std::string>{"node_modules/", "/build", "/cache", "!/cache/keepme"}));
}

TEST_P(ExclusionWalk, WithoutPatternsEveryFolderIsWalked) {
    TDataBase::ScanOptions options;
    options.threads = GetParam();
    options.exclusions = std::make_shared<const Exclusions>(
        std::vector<std::string>{"# only a comment"}, kSystemCase);
    const auto base = TDataBase::CreateScan("c:", tree_.path().string(), options);
    // Eleven folders: the root, keep, src, src/build, src/node_modules, node_modules,
    // node_modules/lib, build, build/out, cache and cache/keepme.
    EXPECT_EQ(base->size(), 11U);
    EXPECT_TRUE(base->Exclusions().empty());
}

// Each walk test runs once single-threaded and once with eight threads.
INSTANTIATE_TEST_SUITE_P(Threads, ExclusionWalk, ::testing::Values(1U, 8U));

// ---- Where a drive's patterns come from ------------------------------------------------------

TEST(PatternFile, LineEndsAndTheByteOrderMark) {
    // The same four lines come back in every encoding, comment and blank included. A byte-order
    // mark is dropped, CR LF counts as one line end, and a missing final line end adds no empty
    // line. A missing file throws FileError.
    const TempFolder folder;
    const std::vector<std::string> expected{"# caches", "node_modules", "", "/build/"};
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"LF", "# caches\nnode_modules\n\n/build/\n"},
        {"CR LF", "# caches\r\nnode_modules\r\n\r\n/build/\r\n"},
        {"byte-order mark, no final line end", "\xEF\xBB\xBF# caches\nnode_modules\r\n\n/build/"},
    };
    for (const auto& c : cases) {
        const std::string file = folder / "p.ignore";
        WriteFile(file, c.bytes);
        EXPECT_EQ(database::ReadPatternFile(file), expected) << c.name;
    }
    EXPECT_THROW((void)database::ReadPatternFile(folder / "missing"), platform::FileError);
}

class DrivePatterns : public ::testing::Test {
protected:
    // The drive holds the program's folder two levels down, where PortablePlaces below points.
    void SetUp() override { fs::create_directories(drive_.path() / "tools/varnhold"); }

    TempFolder drive_;
};

// The program's default/ and history/ folders, anchored at their path within the drive, come
// first. Then come the ignore file's lines without its comment, then the patterns passed for this
// walk.
TEST_F(DrivePatterns, OwnFoldersInsideTheDriveComeFirstThenTheIgnoreFileThenTheAddedOnes) {
    const platform::Places places =
        platform::PortablePlaces((drive_.path() / "tools/varnhold/").string());
    WriteFile(places.IgnorePath('d'), "\xEF\xBB\xBF# churn\r\n.cache\r\n");
    const auto exclusions =
        database::DriveExclusions(places, 'd', drive_.path().string(), {"!/keep"});
    ASSERT_NE(exclusions, nullptr);
    EXPECT_EQ(exclusions->Patterns(),
              (std::vector<std::string>{"/tools/varnhold/default/", "/tools/varnhold/history/",
                                        ".cache", "!/keep"}));
    EXPECT_TRUE(exclusions->Covers("tools/varnhold/history/d"));
    // The program's own folder is still walked; only its two sub-folders are left out.
    EXPECT_FALSE(exclusions->Covers("tools/varnhold"));
}

TEST_F(DrivePatterns, NothingToLeaveOutOfADriveThatHoldsNoneOfOurFolders) {
    const TempFolder elsewhere;
    const platform::Places places = platform::PortablePlaces(elsewhere.path().string());
    // With no own folder inside the drive, no ignore file and no added patterns, there is nothing
    // to leave out and the result is null.
    EXPECT_EQ(database::DriveExclusions(places, 'd', drive_.path().string()), nullptr);
    // A drive that is the folder of baselines itself is walked whole.
    const platform::Places inside =
        platform::PortablePlaces((drive_.path() / "tools/varnhold").string());
    EXPECT_EQ(
        database::OwnFolderPatterns(inside, (drive_.path() / "tools/varnhold/default").string()),
        std::vector<std::string>{});
}

// A folder whose name holds pattern characters must still be left out by name alone.
TEST_F(DrivePatterns, AFolderOfOddNamesIsLeftOutExactly) {
    // Names of the patterns' own characters; Windows takes no '*' in a name.
#ifdef _WIN32
    const std::string odd = "our [files]#1";
#else
    const std::string odd = "our [files]*#1";
#endif
    fs::create_directories(drive_.path() / odd);
    const platform::Places places = platform::PortablePlaces((drive_.path() / odd).string());
    const std::vector<std::string> patterns =
        database::OwnFolderPatterns(places, drive_.path().string());
    // One pattern each for default and history.
    ASSERT_EQ(patterns.size(), 2U);
    const Exclusions exclusions(patterns, kSystemCase);
    EXPECT_TRUE(exclusions.Excludes(odd + "/default"));
    EXPECT_TRUE(exclusions.Excludes(odd + "/history"));
    // The odd folder itself stays walked, and a different folder holding a default sub-folder is
    // not matched.
    EXPECT_FALSE(exclusions.Covers(odd));
    EXPECT_FALSE(exclusions.Covers("our x/default"));
}

} // namespace
