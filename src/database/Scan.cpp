// Building a base by walking a drive.

#include <ctime>
#include <string>

#include "database/Exclusions.h"
#include "database/TDataBase.h"
#include "platform/Platform.h"
#include "util/TCFile.h"

// Collects the walk's entries into a fresh base: the walk hands each folder's stored path and both
// counts to Append in post-order, so the base's own count is file lengths and disk room is the
// other count.
std::unique_ptr<TDataBase> TDataBase::CreateScan(const std::string& root,
                                                 const std::string& hostFolder,
                                                 const ScanOptions& options) {
    std::unique_ptr<TDataBase> base(new TDataBase);
    base->holdsOther_ = true; // the walk measures the room the files take too
    // The moment is taken before the walk: the base describes the start of the scan.
    base->timeText_ = platform::DateTimeText(platform::LocalNow());
    base->moment_ = std::time(nullptr);
    if (options.exclusions)
        base->exclusions_ = options.exclusions->Patterns();
    const database::EntrySink append = [&base](std::string_view path, std::uint64_t bytes,
                                               std::uint64_t diskBytes) {
        base->Append(path, static_cast<Count>(bytes), static_cast<Count>(diskBytes));
    };
    std::shared_ptr<database::FileDetails> details;
    // File details are gathered only when the options ask for files; otherwise the walk gets null
    // and the base's Details stay null.
    if (options.files) {
        details = std::make_shared<database::FileDetails>();
        details->keeping = *options.files;
    }
    // A throw from the walk, whether a failure or a cancel, discards the half-built base with it;
    // unreadable folders go straight into the base.
    database::Walk(root, hostFolder, options, append, &base->unreadable_, details.get());
    base->details_ = std::move(details);
    return base;
}

std::unique_ptr<TDataBase> TDataBase::CreateScan(const std::string& root,
                                                 const platform::Drives& drives,
                                                 const ScanOptions& options) {
    // A root without a drive letter, or with a letter that drives has no root for, ends in a
    // FileError.
    const std::optional<char> letter = TCFile::DriveLetterOf(root);
    const std::optional<std::string> host = letter ? drives.Root(*letter) : std::nullopt;
    if (!host)
        throw platform::FileError("drive " + root + " is not present");
    return CreateScan(root, *host, options);
}
