#pragma once
// The record of one drive at one moment: every folder with the bytes held by the files directly
// in it, and the text of that moment. Built whole by a walk or by reading a database file, and
// never changed afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/FileDetails.h"
#include "database/FolderList.h"
#include "database/Measure.h"
#include "database/Walk.h"
#include "platform/LargeMemory.h"

namespace platform {
class Drives;
class WriteFaults;
} // namespace platform

class TDataBase {
public:
    using Count = std::int64_t;

    using ScanOptions = database::WalkOptions;
    enum class IfMissing { Empty, Fail };

    // Walks the drive `root` (a letter and a colon, such as "c:") at the folder `drives` gives
    // it. Throws platform::FileError when that drive is not present or cannot be read, or when
    // the walk fails (see database::Walk); database::WalkCancelled when cancelled.
    static std::unique_ptr<TDataBase> CreateScan(const std::string& root,
                                                 const platform::Drives& drives,
                                                 const ScanOptions& options = {});
    // Walks the host folder `hostFolder`, storing its paths under `root`. The result does not
    // depend on the number of threads.
    static std::unique_ptr<TDataBase> CreateScan(const std::string& root,
                                                 const std::string& hostFolder,
                                                 const ScanOptions& options = {});
    // Reads a database file. A name that designates no file gives an empty base (a drive
    // without a baseline) unless `ifMissing` is Fail, as for a file the user named. Throws
    // platform::FileError naming the file and the reason when it cannot be read, is a folder,
    // or is not a database file: an empty file, or one with neither a time line nor an entry,
    // is none, so only a missing file passes for a drive without a baseline.
    static std::unique_ptr<TDataBase> CreateLoad(const std::string& fileName,
                                                 IfMissing ifMissing = IfMissing::Empty);
    // The count a database file holds, read from its first lines only; none for a file that is
    // missing or cannot be read.
    static std::optional<database::Measure> MeasureOfFile(const std::string& fileName);
    // A base holding exactly these entries (for tools and tests that build bases by hand).
    static std::unique_ptr<TDataBase> CreateFrom(std::string timeText,
                                                 const std::vector<std::string>& folders,
                                                 const std::vector<Count>& sizes,
                                                 std::vector<std::string> exclusions = {});

    // Builds a base entry by entry, as a reader of another format finds them. A base built with
    // `withDisk` holds both counts, file lengths first; otherwise it holds `measure` alone.
    class Builder {
    public:
        explicit Builder(std::string timeText,
                         database::Measure measure = database::Measure::Length);
        Builder(std::string timeText, bool withDisk);
        void Add(std::string_view folder, Count size) { base_->Append(folder, size); }
        void Add(std::string_view folder, Count length, Count disk) {
            base_->Append(folder, length, disk);
        }
        void AddUnreadable(database::UnreadableFolder folder) {
            base_->unreadable_.push_back(std::move(folder));
        }
        void SetExclusions(std::vector<std::string> patterns) {
            base_->exclusions_ = std::move(patterns);
        }
        void SetDetails(std::shared_ptr<const database::FileDetails> details) {
            base_->details_ = std::move(details);
        }
        [[nodiscard]] std::unique_ptr<TDataBase> Finish() { return std::move(base_); }

    private:
        std::unique_ptr<TDataBase> base_;
    };

    // Writes the base to `fileName` (a full path), creating missing folders first, and replaces
    // the file atomically. Throws std::runtime_error("Unable to create directory") for a name
    // without any folder part, and platform::FileError naming the file and reason otherwise.
    void SaveToFile(const std::string& fileName,
                    const platform::WriteFaults* faults = nullptr) const;
    // The file's text, handed to `sink` in large chunks (for writing to any stream).
    void WriteText(const std::function<void(std::string_view)>& sink) const;

    [[nodiscard]] const TFolderList& Folders() const { return folders_; }
    // The counts of the base's own measure: the one a report compares and a file holds.
    [[nodiscard]] const platform::LargeVector<Count>& Sizes() const { return sizes_; }
    [[nodiscard]] database::Measure Measure() const { return measure_; }
    // A walk measures both counts; a database file holds one.
    [[nodiscard]] bool Holds(database::Measure measure) const {
        return measure == measure_ || holdsOther_;
    }
    // The counts of `measure`, which the base must hold.
    [[nodiscard]] const platform::LargeVector<Count>& Sizes(database::Measure measure) const {
        return measure == measure_ ? sizes_ : otherSizes_;
    }
    // Makes `measure` the base's own; false, and nothing changed, when the base does not hold it.
    bool UseMeasure(database::Measure measure);
    [[nodiscard]] const std::string& TimeText() const { return timeText_; }
    // The moment the base describes, in seconds since 1970 UTC, where it is known: the start of
    // a walk, or the modification time of a file without a time line. A file's time line is
    // local text in its writer's locale and is not read back as a moment.
    [[nodiscard]] std::optional<std::int64_t> Moment() const { return moment_; }
    [[nodiscard]] std::size_t size() const { return sizes_.size(); }
    // The folders a walk could not read, each counted 0 (or what was listed before the
    // failure); empty for a base read from a file, whose format has no room for them.
    [[nodiscard]] const std::vector<database::UnreadableFolder>& Unreadable() const {
        return unreadable_;
    }
    // The exclusion patterns the walk left folders out by, in order; empty for none. A
    // comparison with a base of other patterns tells the folders only one of them left out.
    [[nodiscard]] const std::vector<std::string>& Exclusions() const { return exclusions_; }
    // What the walk kept below the folders (their files and owners); null for a base read from
    // a database file, whose format has no room for it, or walked without it.
    [[nodiscard]] const std::shared_ptr<const database::FileDetails>& Details() const {
        return details_;
    }

private:
    TDataBase() = default;
    void Append(std::string_view folder, Count size) {
        folders_.push_back(folder);
        sizes_.push_back(size);
    }
    // Both counts, for a base whose own measure is file lengths.
    void Append(std::string_view folder, Count length, Count disk) {
        folders_.push_back(folder);
        sizes_.push_back(length);
        otherSizes_.push_back(disk);
    }
    friend class TDatabaseReader;

    TFolderList folders_;
    platform::LargeVector<Count> sizes_;
    database::Measure measure_ = database::Measure::Length;
    // The counts of the other measure, where the base holds both.
    platform::LargeVector<Count> otherSizes_;
    bool holdsOther_ = false;
    std::string timeText_;
    std::optional<std::int64_t> moment_;
    std::vector<database::UnreadableFolder> unreadable_;
    std::vector<std::string> exclusions_;
    std::shared_ptr<const database::FileDetails> details_;
};
