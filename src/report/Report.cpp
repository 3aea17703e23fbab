#include "report/Report.h"

#include <limits>
#include <stdexcept>
#include <string_view>

#include <boost/unordered/unordered_flat_map.hpp>

#include "database/TDataBase.h"
#include "report/FoldedKey.h"

namespace report {

namespace {
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Differences and sums in unsigned arithmetic: they wrap instead of overflowing.
std::int64_t Difference(std::int64_t now, std::int64_t before) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(now) -
                                     static_cast<std::uint64_t>(before));
}

using Index = std::uint32_t;
constexpr Index kNoIndex = std::numeric_limits<Index>::max();

// A folder of the current base stands in the table as its index alone, which keeps the table
// small enough for the processor's cache on a million folders; the path is looked up on demand.
struct IndexHash {
    using is_transparent = void;
    const TFolderList* folders;
    std::size_t operator()(Index i) const { return FoldedHash()((*folders)[i]); }
    std::size_t operator()(std::string_view path) const { return FoldedHash()(path); }
};

struct IndexEqual {
    using is_transparent = void;
    const TFolderList* folders;
    bool operator()(Index a, Index b) const { return FoldedEqual()((*folders)[a], (*folders)[b]); }
    bool operator()(std::string_view a, Index b) const { return FoldedEqual()(a, (*folders)[b]); }
    bool operator()(Index a, std::string_view b) const { return FoldedEqual()((*folders)[a], b); }
};

// The current base's entries by folded path, each key leading to a chain of its indexes in base
// order. Taking the head of a chain gives "the first entry not yet paired whose path is equal
// with case ignored", as a linear search of what is left would, in constant time.
class PairingIndex {
public:
    explicit PairingIndex(const TDataBase& current)
        : heads_(0, IndexHash{&current.Folders()}, IndexEqual{&current.Folders()}),
          next_(current.size(), kNoIndex) {
        if (current.size() >= kNoIndex)
            throw std::length_error("too many folders to compare");
        heads_.reserve(current.size());
        for (auto i = static_cast<Index>(current.size()); i-- > 0;) {
            auto [head, inserted] = heads_.try_emplace(i, i);
            if (!inserted) {
                next_[i] = head->second;
                head->second = i;
            }
        }
    }

    // The index paired with `path`, or kNone when no unpaired entry has its folded path.
    std::size_t Take(std::string_view path) {
        const auto head = heads_.find(path);
        if (head == heads_.end() || head->second == kNoIndex)
            return kNone;
        const Index taken = head->second;
        head->second = next_[taken];
        return taken;
    }

private:
    // The first index of each folded path, and the head of its chain of unpaired indexes.
    boost::unordered_flat_map<Index, Index, IndexHash, IndexEqual> heads_;
    std::vector<Index> next_;
};
} // namespace

std::string HeadingCaption(const std::string& baselineTime) {
    return "------    Changes since " + baselineTime + "    ------";
}

std::vector<Row> CompareBases(const TDataBase& baseline, const TDataBase& current) {
    std::vector<Row> rows;
    if (baseline.size() == 0)
        return rows;
    rows.push_back({HeadingCaption(baseline.TimeText()), std::nullopt});

    PairingIndex index(current);
    std::vector<bool> paired(current.size(), false);
    std::int64_t total = 0;
    const auto addChange = [&](std::string_view path, std::int64_t change) {
        total = Difference(total, Difference(0, change));
        if (change != 0)
            rows.push_back({std::string(path), change});
    };
    for (std::size_t i = 0; i < baseline.size(); ++i) {
        const std::string_view path = baseline.Folders()[i];
        const std::size_t k = index.Take(path);
        const std::int64_t now = k == kNone ? 0 : current.Sizes()[k];
        if (k != kNone)
            paired[k] = true;
        addChange(path, Difference(now, baseline.Sizes()[i]));
    }
    for (std::size_t k = 0; k < current.size(); ++k) {
        if (!paired[k])
            addChange(current.Folders()[k], current.Sizes()[k]);
    }
    rows.push_back({kSeparator, std::nullopt});
    rows.push_back({kTotalCaption, total});
    return rows;
}

} // namespace report
