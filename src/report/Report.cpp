#include "report/Report.h"

#include "database/TDataBase.h"
#include "platform/Platform.h"

#include <limits>
#include <string_view>
#include <unordered_map>

namespace report {

namespace {
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Differences and sums in unsigned arithmetic: they wrap instead of overflowing.
std::int64_t Difference(std::int64_t now, std::int64_t before) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(now) -
                                     static_cast<std::uint64_t>(before));
}

// The current base's entries by folded path, each key leading to a chain of its indexes in base
// order. Taking the head of a chain gives "the first entry not yet paired whose path is equal
// with case ignored", as a linear search of what is left would, in constant time.
class PairingIndex {
public:
    explicit PairingIndex(const TDataBase& current) : next_(current.size(), kNone) {
        const TFolderList& folders = current.Folders();
        heads_.reserve(folders.size());
        for (std::size_t i = folders.size(); i-- > 0;) {
            auto [head, inserted] = heads_.try_emplace(platform::FoldCase(folders[i]), i);
            if (!inserted) {
                next_[i] = head->second;
                head->second = i;
            }
        }
    }

    // The index paired with `path`, or kNone when no unpaired entry has its folded path.
    std::size_t Take(std::string_view path) {
        const auto head = heads_.find(platform::FoldCase(path));
        if (head == heads_.end() || head->second == kNone)
            return kNone;
        const std::size_t taken = head->second;
        head->second = next_[taken];
        return taken;
    }

private:
    std::unordered_map<std::string, std::size_t> heads_;
    std::vector<std::size_t> next_;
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
