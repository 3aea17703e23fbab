#include "report/Report.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "database/Exclusions.h"
#include "database/TDataBase.h"
#include "platform/LargeMemory.h"
#include "platform/Platform.h"
#include "report/FoldedKey.h"
#include "util/ByteCounts.h"
#include "util/TCFile.h"

namespace report {

namespace {
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// A folder's change, exact; a change no count holds is refused, naming the folder.
std::int64_t ChangeOf(std::int64_t now, std::int64_t before, TFolderList::PathWriter& paths,
                      std::size_t entry) {
    const std::optional<std::int64_t> change = util::DifferenceOf(now, before);
    if (!change)
        util::ThrowCountOverflow("the change of " + std::string(paths.Path(entry)));
    return *change;
}

using Node = TFolderList::Node;
using Key = std::uint32_t;
enum Side : std::uint8_t { kBaseline, kCurrent };

// A node of one of the two bases.
struct Member {
    Node node;
    Side side;
};

// Lets a window stay live during long loops, without the cost of a call for every step.
class Breather {
public:
    void Step() {
        if (++steps_ % 4096 == 0)
            platform::ProcessMessages();
    }

private:
    std::uint32_t steps_ = 0;
};

// `values` made `size` elements of `value` a few million at a time, letting the window breathe
// in between: memory touched for the first time takes long enough to be felt.
template <class T> void FillInSteps(platform::LargeVector<T>& values, std::size_t size, T value) {
    constexpr std::size_t kStep = std::size_t{1} << 21;
    values.reserve(size);
    while (values.size() < size) {
        values.resize(std::min(size, values.size() + kStep), value);
        platform::ProcessMessages();
    }
}

// Numbers the folders of the two bases: two nodes get the same key exactly when they name the
// same folder. Names are compared level by level, from the drive down: the children of all
// nodes of one key, from both bases, are grouped by name, and each group gets a key of its own.
// Only siblings are ever hashed together, so the table stays small and in the processor's cache.
//
// A name matches exactly, or with case ignored where that is unambiguous: an older base stores
// every name lowered, a fresh walk of a drive that tells case apart stores names as they are,
// and the two must still pair. But where one base writes a name in two ways (Mixed and mixed),
// those are two folders, and only names equal byte for byte pair. Drive letters are no names of
// a file system: "T:" and "t:" are always one drive.
class FolderKeys {
public:
    FolderKeys(const TFolderList& baseline, const TFolderList& current)
        : lists_{&baseline, &current} {
        if (baseline.NodeCount() + current.NodeCount() >= std::numeric_limits<Key>::max())
            throw std::length_error("too many folders to compare");
        for (const Side side : {kBaseline, kCurrent}) {
            FillInSteps(keys_[side], lists_[side]->NodeCount(), Key{0});
            for (Node root = 0; root < lists_[side]->NodeCount();
                 root = lists_[side]->SubtreeEnd(root))
                kids_.push_back({root, side});
        }
        GroupKids();
        Breather breather;
        while (!pending_.empty()) {
            breather.Step();
            CollectChildren();
            GroupKids();
        }
    }

    [[nodiscard]] Key Count() const { return count_; }
    [[nodiscard]] Key Of(Side side, Node node) const { return keys_[side][node]; }
    // The current base's keys, handed over when they are no longer needed here.
    [[nodiscard]] platform::LargeVector<Key> ReleaseCurrent() { return std::move(keys_[kCurrent]); }

private:
    [[nodiscard]] std::string_view NameOf(Member member) const {
        return lists_[member.side]->Name(member.node);
    }

    // The children of the nodes of the last group waiting become the kids to group.
    void CollectChildren() {
        const std::size_t begin = pending_.back();
        pending_.pop_back();
        kids_.clear();
        for (std::size_t i = begin; i < members_.size(); ++i) {
            const auto [node, side] = members_[i];
            const TFolderList& list = *lists_[side];
            for (Node child = node + 1; child < list.SubtreeEnd(node);
                 child = list.SubtreeEnd(child))
                kids_.push_back({child, side});
        }
        members_.resize(begin);
    }

    // Gives each kid the key of its folded name, and queues each group of equal names, so that
    // the group's children are grouped in their turn. The first group goes last in members_ and
    // is thus taken first: the keys then follow the order of the nodes, and the pairing reads
    // its tables in order rather than all over.
    void GroupKids() {
        if (kids_.empty())
            return;
        const std::size_t folded = FindFoldedGroups();
        const std::size_t groups = drives_ ? folded : SplitAmbiguousGroups(folded);
        drives_ = false;
        std::vector<std::size_t>& starts = groupStarts_; // by group, the last group first
        starts.assign(groups + 1, 0);
        for (const std::uint32_t group : groupOf_)
            ++starts[groups - group];
        const std::size_t base = members_.size();
        for (std::size_t r = 0; r < groups; ++r) {
            starts[r + 1] += starts[r];
            pending_.push_back(base + starts[r]);
        }
        members_.resize(base + kids_.size());
        for (std::size_t i = 0; i < kids_.size(); ++i) {
            const std::uint32_t group = groupOf_[i];
            members_[base + starts[groups - 1 - group]++] = kids_[i];
            keys_[kids_[i].side][kids_[i].node] = count_ + group;
        }
        count_ += static_cast<Key>(groups);
    }

    // Numbers the kids' folded names in the order they first occur, in groupOf_; returns how
    // many different names there are.
    std::size_t FindFoldedGroups() {
        groupOf_.resize(kids_.size());
        std::size_t size = 4;
        while (size < 2 * kids_.size())
            size *= 2;
        slots_.assign(size, 0);
        firstKid_.clear();
        firstWriting_.clear();
        ambiguous_.clear();
        const FoldedHash hash;
        const FoldedEqual equal;
        for (std::size_t i = 0; i < kids_.size(); ++i) {
            const std::string_view name = NameOf(kids_[i]);
            for (std::size_t slot = hash(name) & (size - 1);; slot = (slot + 1) & (size - 1)) {
                if (slots_[slot] == 0) { // a name not seen before among these siblings
                    firstKid_.push_back(i);
                    firstWriting_.push_back({kNoKid, kNoKid});
                    ambiguous_.push_back(false);
                    slots_[slot] = static_cast<std::uint32_t>(firstKid_.size());
                    groupOf_[i] = slots_[slot] - 1;
                    break;
                }
                const std::uint32_t group = slots_[slot] - 1;
                if (equal(name, NameOf(kids_[firstKid_[group]]))) {
                    groupOf_[i] = group;
                    break;
                }
            }
            NoteWriting(groupOf_[i], i);
        }
        return firstKid_.size();
    }

    // Notes how kid `i` writes the name of its folded group: a second way in the same base makes
    // the group ambiguous. Mostly the kid is the first of its base in the group, and no names
    // are compared at all.
    void NoteWriting(std::uint32_t group, std::size_t i) {
        std::size_t& first = firstWriting_[group][kids_[i].side];
        if (first == kNoKid)
            first = i;
        else if (!ambiguous_[group] && NameOf(kids_[first]) != NameOf(kids_[i]))
            ambiguous_[group] = true;
    }

    // Gives the kids of each ambiguous folded group a group per way of writing their name, and
    // numbers all groups again in the order they first occur; returns how many there are. Such
    // groups are rare, so the table of exact names is made only when one turns up.
    std::size_t SplitAmbiguousGroups(std::size_t folded) {
        if (std::find(ambiguous_.begin(), ambiguous_.end(), true) == ambiguous_.end())
            return folded;
        constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();
        renumbered_.assign(folded, kNoGroup);
        exactGroups_.clear();
        std::uint32_t count = 0;
        for (std::size_t i = 0; i < kids_.size(); ++i) {
            const std::uint32_t group = groupOf_[i];
            std::uint32_t& number =
                ambiguous_[group]
                    ? exactGroups_.try_emplace(NameOf(kids_[i]), kNoGroup).first->second
                    : renumbered_[group];
            if (number == kNoGroup)
                number = count++;
            groupOf_[i] = number;
        }
        return count;
    }

    std::array<const TFolderList*, 2> lists_;
    std::array<platform::LargeVector<Key>, 2> keys_;
    Key count_ = 0;
    std::vector<Member> kids_;           // siblings to be grouped
    std::vector<std::uint32_t> groupOf_; // each kid's group
    std::vector<std::size_t> firstKid_;  // each group's first kid
    static constexpr std::size_t kNoKid = std::numeric_limits<std::size_t>::max();
    std::vector<std::array<std::size_t, 2>> firstWriting_; // each group's first kid of each base
    std::vector<bool> ambiguous_;           // each group: one base writes its name in two ways
    std::vector<std::uint32_t> renumbered_; // for SplitAmbiguousGroups
    std::unordered_map<std::string_view, std::uint32_t> exactGroups_; // likewise
    bool drives_ = true;               // the level being grouped is the drives'
    std::vector<std::uint32_t> slots_; // open addressing: a group + 1, or 0
    std::vector<std::size_t> groupStarts_;
    std::vector<Member> members_;      // the groups waiting, each one's nodes together
    std::vector<std::size_t> pending_; // where each waiting group begins in members_
};

using Index = std::uint32_t;
constexpr Index kNoIndex = std::numeric_limits<Index>::max();
constexpr Index kTaken = kNoIndex - 1;

// The current base's entries by key, each key leading to a chain of its entries in base order.
// Taking the head of a chain gives "the first entry not yet paired whose path is equal with case
// ignored", as a linear search of what is left would, in constant time.
class PairingIndex {
public:
    PairingIndex(FolderKeys& keys, const TFolderList& current) {
        if (current.size() >= kTaken)
            throw std::length_error("too many folders to compare");
        FillInSteps(heads_, keys.Count(), kNoIndex);
        FillInSteps(next_, current.size(), kNoIndex);
        const platform::LargeVector<Key> nodeKeys = keys.ReleaseCurrent();
        Breather breather;
        for (auto i = static_cast<Index>(current.size()); i-- > 0;) {
            breather.Step();
            Index& head = heads_[nodeKeys[current.NodeOf(i)]];
            next_[i] = head;
            head = i;
        }
    }

    // The entry paired with the folder of `key`, or kNone when no unpaired entry has it.
    std::size_t Take(Key key) {
        const Index taken = heads_[key];
        if (taken == kNoIndex)
            return kNone;
        heads_[key] = next_[taken];
        next_[taken] = kTaken;
        return taken;
    }
    [[nodiscard]] bool Paired(std::size_t entry) const { return next_[entry] == kTaken; }

private:
    platform::LargeVector<Index> heads_;
    platform::LargeVector<Index> next_;
};
// The folders each side's exclusions leave out, asked about the folders found only on the
// other side. Stored paths have A-Z lowered, and folders pair with case ignored, so the patterns
// ignore case here.
class OneSideExclusions {
public:
    OneSideExclusions(const TDataBase& baseline, const TDataBase& current)
        : differ_(baseline.Exclusions() != current.Exclusions()) {
        if (!differ_)
            return;
        constexpr auto kCase = database::Exclusions::LetterCase::IgnoreAscii;
        sides_[kBaseline].emplace(baseline.Exclusions(), kCase);
        sides_[kCurrent].emplace(current.Exclusions(), kCase);
    }

    // Whether the two sides were walked with different exclusions; else nothing is left out.
    [[nodiscard]] bool Differ() const { return differ_; }

    // Whether the folder at `stored`, found only on `side`, is one the other side left out.
    [[nodiscard]] bool LeftOutByOther(Side side, std::string_view stored) {
        const database::Exclusions& other = *sides_[side == kBaseline ? kCurrent : kBaseline];
        const std::size_t first = stored.find('\\');
        if (first == std::string_view::npos || other.empty())
            return false; // a drive's root is never left out
        path_.assign(stored.substr(first + 1));
        std::replace(path_.begin(), path_.end(), '\\', '/');
        return other.Covers(path_);
    }

private:
    bool differ_;
    std::array<std::optional<database::Exclusions>, 2> sides_;
    std::string path_;
};
} // namespace

std::string ExcludedOneSideText(std::uint64_t folders) {
    return "(" + std::to_string(folders) + (folders == 1 ? " folder" : " folders") +
           " left out of one side by exclusions)";
}

std::string HeadingCaption(const std::string& baselineTime) {
    return "------    Changes since " + baselineTime + "    ------";
}

std::optional<char> DriveOf(const TDataBase& base) {
    if (base.size() == 0)
        return std::nullopt;
    const std::string path = base.Folders()[base.size() - 1];
    if (path.size() < 2 || path[1] != ':')
        return std::nullopt;
    return TCFile::DriveLetterOf(std::string_view(path).substr(0, 1));
}

namespace {
std::string CountsText(std::string_view name, const TDataBase& base) {
    std::string text(name);
    text += base.Holds(database::Measure::Length) && base.Holds(database::Measure::Disk)
                ? " holds both counts"
                : " counts " + std::string(database::MeasureName(base.Measure()));
    return text;
}

[[noreturn]] void ThrowMismatch(const TDataBase& baseline, const TDataBase& current,
                                std::string_view baselineName, std::string_view currentName,
                                std::optional<database::Measure> wanted) {
    std::string text = CountsText(baselineName, baseline) + ", " + CountsText(currentName, current);
    if (wanted)
        text += "; a report of " + std::string(database::MeasureName(*wanted)) + " needs both";
    else
        text += "; a report compares like with like";
    throw CountMismatch(text);
}
} // namespace

void CountAlike(TDataBase& baseline, TDataBase& current, std::optional<database::Measure> wanted,
                std::string_view baselineName, std::string_view currentName) {
    if (wanted) {
        if (!baseline.Holds(*wanted) || !current.Holds(*wanted))
            ThrowMismatch(baseline, current, baselineName, currentName, wanted);
        baseline.UseMeasure(*wanted);
        current.UseMeasure(*wanted);
        return;
    }
    if (current.UseMeasure(baseline.Measure()) || baseline.UseMeasure(current.Measure()))
        return;
    ThrowMismatch(baseline, current, baselineName, currentName, std::nullopt);
}

std::optional<std::int64_t> VisitChanges(const TDataBase& baseline, const TDataBase& current,
                                         const ChangeVisitor& visit, std::uint64_t* excludedOneSide,
                                         EmptyOneSide empty) {
    if (baseline.size() == 0)
        return std::nullopt;
    if (!current.Holds(baseline.Measure()))
        ThrowMismatch(baseline, current, "the baseline", "the current base", std::nullopt);
    const platform::LargeVector<TDataBase::Count>& currentSizes = current.Sizes(baseline.Measure());
    FolderKeys keys(baseline.Folders(), current.Folders());
    PairingIndex index(keys, current.Folders());
    OneSideExclusions exclusions(baseline, current);
    Breather breather;
    util::CountSum total;
    std::uint64_t leftOut = 0;
    // Consecutive rows mostly share all but their last names, which the writers reuse.
    TFolderList::PathWriter baselinePaths(baseline.Folders()), currentPaths(current.Folders());
    const auto addChange = [&](TFolderList::PathWriter& paths, FolderRef ref, std::int64_t change,
                               bool oneSide = false) {
        total += change;
        const bool handedOn =
            empty == EmptyOneSide::Visited || (empty == EmptyOneSide::Gone && !ref.inCurrent);
        if (change != 0 || (oneSide && handedOn))
            visit({paths.Path(ref.entry), change, ref, oneSide});
    };
    // A folder found on one side only: a change, unless the other side's exclusions left it out.
    const auto addOneSide = [&](TFolderList::PathWriter& paths, FolderRef ref,
                                std::int64_t change) {
        if (exclusions.Differ() &&
            exclusions.LeftOutByOther(ref.inCurrent ? kCurrent : kBaseline, paths.Path(ref.entry)))
            ++leftOut;
        else
            addChange(paths, ref, change, true);
    };
    for (std::size_t i = 0; i < baseline.size(); ++i) {
        breather.Step();
        const std::size_t k = index.Take(keys.Of(kBaseline, baseline.Folders().NodeOf(i)));
        if (k == kNone)
            addOneSide(baselinePaths, {false, i},
                       ChangeOf(0, baseline.Sizes()[i], baselinePaths, i));
        else
            addChange(baselinePaths, {false, i, k},
                      ChangeOf(currentSizes[k], baseline.Sizes()[i], baselinePaths, i));
    }
    for (std::size_t k = 0; k < current.size(); ++k) {
        breather.Step();
        if (!index.Paired(k))
            addOneSide(currentPaths, {true, k}, currentSizes[k]);
    }
    if (excludedOneSide != nullptr)
        *excludedOneSide = leftOut;
    return total.Value("the total of the changes");
}

std::string PathOf(const TDataBase& baseline, const TDataBase& current, const FolderRef& ref) {
    return (ref.inCurrent ? current : baseline).Folders()[ref.entry];
}

KeptChanges KeepChanges(const TDataBase& baseline, const TDataBase& current, EmptyOneSide empty) {
    KeptChanges kept;
    kept.total = VisitChanges(
        baseline, current,
        [&kept](const ChangedFolder& folder) {
            kept.changes.push_back(folder.change);
            kept.folders.push_back(folder.ref);
        },
        &kept.excludedOneSide, empty);
    return kept;
}

std::optional<std::int64_t> VisitKept(const KeptChanges& kept, const TDataBase& baseline,
                                      const TDataBase& current, const ChangeVisitor& visit,
                                      std::uint64_t* excludedOneSide) {
    for (std::size_t i = 0; i < kept.changes.size(); ++i) {
        const std::string path = PathOf(baseline, current, kept.folders[i]);
        visit({path, kept.changes[i], kept.folders[i], kept.folders[i].OneSide()});
    }
    if (excludedOneSide != nullptr)
        *excludedOneSide = kept.excludedOneSide;
    return kept.total;
}

std::vector<Row> CompareBases(const TDataBase& baseline, const TDataBase& current,
                              std::uint64_t* excludedOneSide, EmptyOneSide empty) {
    std::vector<Row> rows;
    if (baseline.size() == 0)
        return rows;
    rows.push_back({HeadingCaption(baseline.TimeText()), std::nullopt});
    const std::optional<std::int64_t> total = VisitChanges(
        baseline, current,
        [&rows](const ChangedFolder& folder) {
            rows.push_back({std::string(folder.path), folder.change, folder.Gone()});
        },
        excludedOneSide, empty);
    rows.push_back({kSeparator, std::nullopt});
    rows.push_back({kTotalCaption, total.value_or(0)});
    return rows;
}

} // namespace report
