#include <algorithm>
#include <array>
#include <clocale>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "database/TDataBase.h"
#include "platform/Platform.h"
#include "report/Report.h"

namespace {

using report::Row;
using Folders = std::vector<std::pair<std::string, std::int64_t>>;

std::unique_ptr<TDataBase> Base(const Folders& folders, std::string time = "t") {
    std::vector<std::string> paths;
    std::vector<std::int64_t> sizes;
    for (const auto& [path, size] : folders) {
        paths.push_back(path);
        sizes.push_back(size);
    }
    return TDataBase::CreateFrom(std::move(time), paths, sizes);
}

std::vector<Row> Compare(const Folders& baseline, const Folders& current) {
    return report::CompareBases(*Base(baseline, "3/14/26 9:05:01 PM"), *Base(current));
}

std::vector<Row> Report(std::vector<Row> changes, std::int64_t total) {
    std::vector<Row> rows{{"------    Changes since 3/14/26 9:05:01 PM    ------", std::nullopt}};
    rows.insert(rows.end(), changes.begin(), changes.end());
    rows.push_back({std::string(73, '-'), std::nullopt});
    rows.push_back({"Total:", total});
    return rows;
}

TEST(Report, GrownShrunkAddedAndRemovedFoldersWithTheirTotal) {
    const Folders baseline{{"c:\\docs\\old", 5000},
                           {"c:\\docs", 120000},
                           {"c:\\temp", 3500000},
                           {"c:\\games", 0},
                           {"c:", 40000}};
    const Folders current{{"c:\\docs\\old", 5000}, {"c:\\docs\\new", 2048}, {"c:\\docs", 118500},
                          {"c:\\music", 1234567},  {"c:\\cache", 0},        {"c:", 40000}};
    EXPECT_EQ(Compare(baseline, current), Report({{"c:\\docs", -1500},
                                                  {"c:\\temp", -3500000, true},
                                                  {"c:\\docs\\new", 2048},
                                                  {"c:\\music", 1234567}},
                                                 -2264885));
}

TEST(Report, PairingCases) {
    const struct {
        const char* name;
        Folders baseline, current;
        std::vector<Row> changes;
        std::int64_t total;
    } cases[] = {
        {"equal bases", {{"c:\\a", 1}, {"c:", 2}}, {{"c:\\a", 1}, {"c:", 2}}, {}, 0},
        {"letter case of the drive", {{"c:\\a", 10}}, {{"C:\\a", 15}}, {{"c:\\a", 5}}, 5},
        {"letter case where a base writes the name one way",
         {{"c:\\x", 10}},
         {{"c:\\X", 15}},
         {{"c:\\x", 5}},
         5},
        {"siblings differing in case, each changed",
         {{"t:\\Mixed", 1}, {"t:\\mixed", 2}, {"t:", 0}},
         {{"t:\\mixed", 5}, {"t:\\Mixed", 3}, {"t:", 0}},
         {{"t:\\Mixed", 2}, {"t:\\mixed", 3}},
         5},
        {"an older lowered base against names as they are",
         {{"c:\\home\\ann\\docs", 5}, {"c:\\home\\ann", 1}, {"c:\\home", 0}, {"c:", 0}},
         {{"c:\\home\\Ann\\Docs", 5}, {"c:\\home\\Ann", 1}, {"c:\\home", 0}, {"c:", 0}},
         {},
         0},
        {"a lowered name against the same name in two cases: only the exact one pairs",
         {{"c:\\mixed", 4}},
         {{"c:\\Mixed", 1}, {"c:\\mixed", 4}},
         {{"c:\\Mixed", 1}},
         1},
        {"two cases in the baseline: only exact pairs",
         {{"c:\\x", 10}, {"c:\\X", 20}},
         {{"C:\\X", 15}},
         {{"c:\\x", -10, true}, {"c:\\X", -5}},
         -15},
        {"below folders differing in case, each pairs on its own",
         {{"c:\\Mixed\\a", 1}, {"c:\\mixed\\a", 2}},
         {{"c:\\mixed\\A", 2}, {"c:\\Mixed\\a", 1}},
         {},
         0},
        {"same path twice", {{"c:\\a", 7}}, {{"c:\\a", 7}, {"c:\\a", 9}}, {{"c:\\a", 9}}, 9},
        {"empty current", {{"c:\\a", 1500}, {"c:", 0}}, {}, {{"c:\\a", -1500, true}}, -1500},
        {"64-bit sums",
         {{"c:", 100}},
         {{"c:", 100}, {"c:\\a", 2000000000}, {"c:\\b", 2000000000}},
         {{"c:\\a", 2000000000}, {"c:\\b", 2000000000}},
         4000000000},
        {"accented letters by the locale's case",
         {{"c:\\\xC3\xA9t\xC3\xA9", 1}},
         {{"c:\\\xC3\x89T\xC3\x89", 4}},
         {{"c:\\\xC3\xA9t\xC3\xA9", 3}},
         3},
        {"a sign that folds to an ASCII letter",
         {{"c:\\k", 1}},
         {{"c:\\\xE2\x84\xAA", 1}}, // the Kelvin sign folds to k
         {},
         0},
    };
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    for (const auto& c : cases)
        EXPECT_EQ(Compare(c.baseline, c.current), Report(c.changes, c.total)) << c.name;
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Report, AnEmptyBaselineGivesNoRows) {
    EXPECT_TRUE(Compare({}, {{"c:", 5}}).empty());
    EXPECT_TRUE(Compare({}, {}).empty());
}

// The plain reading of when two paths name the same folder: as many names, the drives (first
// names) equal with case ignored as the locale folds it, and each name below equal to the
// other's exactly, or with case ignored unless one base writes that name in two ways below the
// same folder. Answers are remembered, as the rule refers to itself level by level.
class PlainPairing {
public:
    using Ref =
        std::pair<std::size_t, std::size_t>; // a base (0 the baseline, 1 the current), an entry

    PlainPairing(const Folders& baseline, const Folders& current) {
        for (const auto& [path, size] : baseline)
            names_[0].push_back(Split(path));
        for (const auto& [path, size] : current)
            names_[1].push_back(Split(path));
    }

    bool SameFolder(Ref a, Ref b) {
        return NamesOf(a).size() == NamesOf(b).size() && Same(a, b, NamesOf(a).size());
    }

private:
    static std::vector<std::string> Split(const std::string& path) {
        std::vector<std::string> names{""};
        for (const char c : path) {
            if (c == '\\')
                names.emplace_back();
            else
                names.back() += c;
        }
        return names;
    }
    const std::vector<std::string>& NamesOf(Ref ref) const { return names_[ref.first][ref.second]; }

    // Whether the first `levels` names of the paths of `a` and `b` name the same folder.
    bool Same(Ref a, Ref b, std::size_t levels) {
        if (levels == 0)
            return true;
        const auto key = std::make_tuple(a, b, levels);
        if (const auto known = same_.find(key); known != same_.end())
            return known->second;
        const std::string &x = NamesOf(a)[levels - 1], &y = NamesOf(b)[levels - 1];
        const bool same = platform::FoldCase(x) == platform::FoldCase(y) &&
                          Same(a, b, levels - 1) &&
                          (levels == 1 || x == y || !WrittenTwoWays(a, levels));
        same_[key] = same;
        return same;
    }

    // Whether a base writes the name at `levels` of the path of `a` in two ways, among the
    // paths whose folder above it is the same as that of `a`.
    bool WrittenTwoWays(Ref a, std::size_t levels) {
        const std::string folded = platform::FoldCase(NamesOf(a)[levels - 1]);
        for (std::size_t side = 0; side < 2; ++side) {
            std::set<std::string> writings;
            for (std::size_t i = 0; i < names_[side].size(); ++i) {
                const std::vector<std::string>& names = names_[side][i];
                if (names.size() >= levels && platform::FoldCase(names[levels - 1]) == folded &&
                    Same({side, i}, a, levels - 1))
                    writings.insert(names[levels - 1]);
            }
            if (writings.size() > 1)
                return true;
        }
        return false;
    }

    std::array<std::vector<std::vector<std::string>>, 2> names_;
    std::map<std::tuple<Ref, Ref, std::size_t>, bool> same_;
};

// The plain reading of the report: for each baseline folder in order, search what is left of
// the current base from its first entry for the same folder.
std::vector<Row> LinearSearchReport(const Folders& baseline, const Folders& current) {
    PlainPairing pairing(baseline, current);
    std::vector<bool> paired(current.size(), false);
    std::vector<Row> changes;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < baseline.size(); ++i) {
        std::size_t k = 0;
        while (k < current.size() && (paired[k] || !pairing.SameFolder({0, i}, {1, k})))
            ++k;
        const bool found = k < current.size();
        const std::int64_t change = (found ? current[k].second : 0) - baseline[i].second;
        if (found)
            paired[k] = true;
        total += change;
        if (change != 0)
            changes.push_back({baseline[i].first, change, !found});
    }
    for (std::size_t k = 0; k < current.size(); ++k) {
        total += paired[k] ? 0 : current[k].second;
        if (!paired[k] && current[k].second != 0)
            changes.push_back({current[k].first, current[k].second});
    }
    return Report(changes, total);
}

// Random bases of paths made of a few names, so that the same folder comes back often, in other
// cases, in any order, and among paths with empty names (a doubled or trailing '\', a path that
// begins with '\' or is empty), without a drive, with accented letters, a sign that folds to an
// ASCII letter, and bytes that are no UTF-8.
TEST(Report, SameRowsAsTheLinearSearchOnRandomBases) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const std::vector<std::string> names = {
        "c:", "C:", "a", "A", "b", "", "\xC3\xA9", "\xC3\x89", "k", "\xE2\x84\xAA", "\xC3", "\xFF"};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> name(0, names.size() - 1), depth(1, 4);
    std::uniform_int_distribution<int> size(0, 4), common(0, 2);
    const auto randomPath = [&] {
        // Mostly below the drive, so that paths share their first names as on a real drive.
        std::string path = common(random) != 0 ? "c:" : names[name(random)];
        for (std::size_t level = depth(random); --level > 0;)
            path += "\\" + names[name(random)];
        return path;
    };
    const auto randomBase = [&](int count) {
        Folders folders;
        for (int i = 0; i < count; ++i)
            folders.emplace_back(randomPath(), size(random) * 1000);
        return folders;
    };
    for (int round = 0; round < 400; ++round) {
        const Folders baseline = randomBase(1 + round % 40), current = randomBase(round % 45);
        ASSERT_EQ(Compare(baseline, current), LinearSearchReport(baseline, current)) << round;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

// The changes kept in a few bytes each give back the rows, their order and their total, and
// name each folder where its base stores it.
TEST(Report, KeptChangesGiveBackTheSameRows) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const std::vector<std::string> names = {"c:", "a", "A", "b", "", "\xC3\xA9", "\xC3\x89"};
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> name(0, names.size() - 1), depth(1, 4);
    std::uniform_int_distribution<int> size(0, 3);
    const auto randomBase = [&](int count) {
        Folders folders;
        for (int i = 0; i < count; ++i) {
            std::string path = "c:";
            for (std::size_t level = depth(random); --level > 0;)
                path += "\\" + names[name(random)];
            folders.emplace_back(path, size(random) * 1000);
        }
        return folders;
    };
    for (int round = 0; round < 200; ++round) {
        const auto baseline = Base(randomBase(round % 30)), current = Base(randomBase(round % 35));
        const std::vector<Row> rows = report::CompareBases(*baseline, *current);
        const report::KeptChanges kept = report::KeepChanges(*baseline, *current);
        std::vector<Row> replayed;
        const std::optional<std::int64_t> total =
            report::VisitKept(kept, *baseline, *current, [&](const report::ChangedFolder& folder) {
                const TDataBase& base = folder.ref.inCurrent ? *current : *baseline;
                EXPECT_EQ(base.Folders()[folder.ref.entry], folder.path) << round;
                replayed.push_back({std::string(folder.path), folder.change, folder.Gone()});
            });
        if (rows.empty()) {
            EXPECT_EQ(total, std::nullopt) << round << ": an empty baseline has no report";
            EXPECT_TRUE(replayed.empty()) << round;
            continue;
        }
        EXPECT_EQ(replayed, std::vector<Row>(rows.begin() + 1, rows.end() - 2)) << round;
        EXPECT_EQ(total, rows.back().change) << round;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Report, ChangeTexts) {
    const struct {
        std::int64_t n;
        const char* text;
    } cases[] = {
        {0, "0"},
        {5, "+5"},
        {-999, "-999"},
        {1000, "+1,000"},
        {-1000, "-1,000"},
        {999999, "+999,999"},
        {1000000, "+1,000,000"},
        {999999999, "+999,999,999"},
        {1000000000, "+1,000,000,000"},
        {2147483647, "+2,147,483,647"},
        {-2147483648, "-2,147,483,648"},
        {4000000000, "+4,000,000,000"},
        {std::numeric_limits<std::int64_t>::max(), "+9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(report::ChangeText(c.n), c.text) << c.n;
}

} // namespace

#include "report/FoldedKey.h"

namespace {

// The table's hash and equality must agree with the folded forms themselves, for every length
// of text (the last bytes of a path are read differently from the rest).
TEST(FoldedKey, AgreesWithTheFoldedFormsAtEveryLength) {
    std::mt19937 random(99);
    std::uniform_int_distribution<int> letter(0, 51), coin(0, 1);
    const report::FoldedHash hash;
    const report::FoldedEqual equal;
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            const int pick = letter(random);
            text += static_cast<char>(pick < 26 ? 'a' + pick : 'A' + pick - 26);
        }
        std::string flipped = text; // the same folder, its letters in other cases
        for (char& c : flipped)
            c = static_cast<char>(coin(random) ? std::toupper(c) : std::tolower(c));
        EXPECT_TRUE(equal(text, flipped)) << text;
        EXPECT_EQ(hash(text), hash(flipped)) << text;
        EXPECT_EQ(hash(text), hash(platform::FoldCase(text))) << text;
        for (std::size_t at = 0; at < length; ++at) { // one other letter anywhere
            std::string other = text;
            other[at] = other[at] == 'q' || other[at] == 'Q' ? 'r' : 'q';
            EXPECT_FALSE(equal(text, other)) << text << " ~ " << other;
        }
        EXPECT_FALSE(equal(text, text + "a"));
    }
}

} // namespace

namespace {

std::unique_ptr<TDataBase> Counted(std::optional<database::Measure> one, std::int64_t length,
                                   std::int64_t disk) {
    if (!one) {
        TDataBase::Builder walk("walk", true);
        walk.Add("c:", length, disk);
        return walk.Finish();
    }
    TDataBase::Builder file("file", *one);
    file.Add("c:", *one == database::Measure::Disk ? disk : length);
    return file.Finish();
}

// A file holds one count and a walk both: a comparison takes the count both hold, the one asked
// for where it is asked, and never sets one count against the other.
TEST(Report, CountsAreComparedLikeWithLike) {
    using database::Measure;
    constexpr auto kWalk = std::nullopt;
    struct Case {
        std::optional<Measure> baseline, current, wanted;
        std::optional<std::int64_t> change; // none: refused
    };
    // The baseline's length 100 and room 4096; now 300 and 4096.
    const Case cases[] = {
        {Measure::Disk, kWalk, std::nullopt, 0},
        {Measure::Length, kWalk, std::nullopt, 200},
        {kWalk, Measure::Disk, std::nullopt, 0},
        {kWalk, kWalk, std::nullopt, 200},
        {kWalk, kWalk, Measure::Disk, 0},
        {Measure::Length, kWalk, Measure::Disk, std::nullopt},
        {Measure::Length, Measure::Disk, std::nullopt, std::nullopt},
        {Measure::Disk, Measure::Length, Measure::Length, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.baseline.value_or(Measure(9))) << " "
                                        << static_cast<int>(c.current.value_or(Measure(9))));
        const auto baseline = Counted(c.baseline, 100, 4096);
        const auto current = Counted(c.current, 300, 4096);
        try {
            report::CountAlike(*baseline, *current, c.wanted, "old.vnh", "the walk");
            EXPECT_EQ(report::VisitChanges(*baseline, *current, [](const auto&) {}), c.change);
        } catch (const report::CountMismatch& mismatch) {
            EXPECT_FALSE(c.change) << mismatch.what();
            const std::string text = mismatch.what();
            EXPECT_NE(text.find("old.vnh"), std::string::npos) << text;
            EXPECT_NE(text.find("the walk"), std::string::npos) << text;
        }
    }
    // Without the count of the baseline, the current base cannot be read at all.
    EXPECT_THROW(
        (void)report::CompareBases(*Counted(Measure::Disk, 1, 1), *Counted(Measure::Length, 1, 1)),
        report::CountMismatch);
}

std::unique_ptr<TDataBase> Walked(const Folders& folders, std::vector<std::string> exclusions) {
    std::vector<std::string> paths;
    std::vector<std::int64_t> sizes;
    for (const auto& [path, size] : folders) {
        paths.push_back(path);
        sizes.push_back(size);
    }
    return TDataBase::CreateFrom("t", paths, sizes, std::move(exclusions));
}

// Bases walked with different exclusions: what only one side left out is no change, and is
// counted instead; real changes beside them are still reported.
TEST(ReportExclusions, FoldersOneSideLeftOutAreCountedNotReported) {
    const struct {
        const char* name;
        std::vector<std::string> baselinePatterns, currentPatterns;
        Folders baseline, current;
        std::vector<Row> changes;
        std::int64_t total;
        std::uint64_t excluded;
    } cases[] = {
        {"the current walk leaves a cache out",
         {},
         {"cache"},
         {{"c:\\a\\cache\\x", 500}, {"c:\\a\\cache", 100}, {"c:\\a", 7}, {"c:", 1}},
         {{"c:\\a", 9}, {"c:", 1}},
         {{"c:\\a", 2}},
         2,
         2},
        {"the baseline left it out",
         {"/a/cache/"},
         {},
         {{"c:\\a", 7}, {"c:", 1}},
         {{"c:\\a\\cache", 100}, {"c:\\a", 7}, {"c:\\b", 3}, {"c:", 1}},
         {{"c:\\b", 3}},
         3,
         1},
        {"letter case of stored paths ignored",
         {},
         {"/Build"},
         {{"c:\\build", 4}, {"c:", 1}},
         {{"c:", 1}},
         {},
         0,
         1},
        {"a pattern taken back on the other side is a change",
         {"*.d", "!keep.d"},
         {"*.d"},
         {{"c:\\keep.d", 4}, {"c:", 1}},
         {{"c:", 1}},
         {},
         0,
         1},
        {"the same patterns: a gone folder is a change",
         {"cache"},
         {"cache"},
         {{"c:\\gone", 4}, {"c:", 1}},
         {{"c:", 1}},
         {{"c:\\gone", -4, true}},
         -4,
         0},
        {"folders on both sides are compared whatever the patterns",
         {},
         {"a"},
         {{"c:\\a", 4}, {"c:", 1}},
         {{"c:\\a", 6}, {"c:", 1}},
         {{"c:\\a", 2}},
         2,
         0},
    };
    for (const auto& c : cases) {
        std::uint64_t excluded = 99;
        const auto from = Walked(c.baseline, c.baselinePatterns);
        const auto to = Walked(c.current, c.currentPatterns);
        const std::vector<Row> rows = report::CompareBases(*from, *to, &excluded);
        std::vector<Row> expected{{report::HeadingCaption("t"), std::nullopt}};
        expected.insert(expected.end(), c.changes.begin(), c.changes.end());
        expected.push_back({report::kSeparator, std::nullopt});
        expected.push_back({report::kTotalCaption, c.total});
        EXPECT_EQ(rows, expected) << c.name;
        EXPECT_EQ(excluded, c.excluded) << c.name;
        const report::KeptChanges kept = report::KeepChanges(*from, *to);
        EXPECT_EQ(kept.excludedOneSide, c.excluded) << c.name;
        EXPECT_EQ(kept.total, c.total) << c.name;
    }
}

TEST(ReportExclusions, TheLineThatTellsThem) {
    EXPECT_EQ(report::ExcludedOneSideText(1), "(1 folder left out of one side by exclusions)");
    EXPECT_EQ(report::ExcludedOneSideText(2), "(2 folders left out of one side by exclusions)");
}

} // namespace
