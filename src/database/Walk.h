#pragma once
// The walk of a folder tree by a pool of threads, giving exactly the entries, in exactly the
// order, of a depth-first walk: every folder after the folders below it, sub-folders in the
// order their folder lists them, the root last. The result does not depend on the number of
// threads.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/FileDetails.h"

namespace platform {
class FolderSource;
}

namespace database {

class Exclusions;

// The counters of a running walk, read by a window or a terminal while it runs (never pushed),
// and the flag that stops it.
struct WalkProgress {
    std::atomic<std::uint64_t> folders{0}; // folders listed so far
    std::atomic<bool> cancel{false};
};

// What a cancelled walk throws: nothing of it is kept.
class WalkCancelled : public std::runtime_error {
public:
    WalkCancelled() : std::runtime_error("the walk was cancelled") {}
};

// A folder that could not be read: it counts 0 (or what was listed before the failure) and
// nothing below it is walked.
struct UnreadableFolder {
    std::string path;     // as stored ("c:\\root")
    std::string hostPath; // as the system names it ("/root")
    int error = 0;        // the errno that stopped it
};

// How a walk stores names. On a drive that ignores letter case, the bytes A-Z are lowered, as the
// database file has always stored them; on one that tells case apart, names stay as they are,
// since lowering would make two folders that differ only in case share one path.
enum class NameCase { Lowered, AsTheyAre };
// The rule for the drive whose root is the host folder `hostFolder`.
[[nodiscard]] NameCase NameCaseOf(const std::string& hostFolder);

struct WalkOptions {
    // Folder blocks that must come from the disk are read far faster by several threads at once,
    // and on a warm cache extra threads cost next to nothing.
    unsigned threads = 8;
    const platform::FolderSource* source = nullptr; // null: the file system itself
    WalkProgress* progress = nullptr;               // null: nobody watches or cancels
    // The folders left out: never opened, never listed, no entry of their own. Shared, since a
    // worker held inside the system may outlive the call.
    std::shared_ptr<const Exclusions> exclusions; // null: every folder is walked
    std::optional<NameCase> nameCase;             // none: the drive's own, NameCaseOf
    // What a scan keeps below the folder (its files, their owners); none: only the folders.
    std::optional<FileKeeping> files = FileKeeping{};
    // Whether each file's owner is asked for where the listing gives none (Windows, where that
    // is a request per file and makes a walk several times longer); see
    // platform::kListingGivesOwners. Without it, such a walk keeps no owners.
    bool askOwners = false;
};

// Receives the entries in post-order: the stored path, the lengths of the folder's own files and
// the bytes they occupy on the disk. In the second count a file with several names counts once,
// at the first of its names that the entries reach, so the drive's total is the room its files
// take; the first count counts every name.
using EntrySink =
    std::function<void(std::string_view path, std::uint64_t bytes, std::uint64_t diskBytes)>;

// Walks `hostFolder`, storing paths under `root`. The calling thread calls
// platform::ProcessMessages() while the pool works. A folder that may not be read counts 0 and
// is added to `unreadable` (when given). Mount points are judged from the mount table, read once
// at the start, before they are touched: only the root of a disk file system that the walk is
// not in already is entered; any other mount point counts 0 with nothing below it (and is not
// unreadable). A cancelled or failed walk returns at once, even while a worker is held inside
// the system; that worker ends on its own when the system lets it go. A folder the exclusions
// leave out is passed over as its parent is listed, and is no unreadable folder. Throws
// platform::FileError when the root cannot be opened, or when the system fails the walk itself (out
// of handles or memory, an I/O error), since a base cut short would pass for a drive that shrank;
// throws WalkCancelled when cancelled through the progress.
// With `details`, the walk also counts each folder's files, keeps its largest by name (as
// details->keeping says) and sums the bytes of each owner; the folders are numbered in the order
// the sink receives them.
void Walk(const std::string& root, const std::string& hostFolder, const WalkOptions& options,
          const EntrySink& sink, std::vector<UnreadableFolder>* unreadable = nullptr,
          FileDetails* details = nullptr);

// Whether failing to open or list a folder with `error` means only that this one folder cannot
// be read (permission denied, gone, not a folder any more), so the walk goes on without it.
[[nodiscard]] bool IsUnreadableFolderError(int error);

// Appends a folder name as a walk stores it: by `nameCase`, and with CR, LF and the byte 26,
// which would break a line of the database file, written as '?' (as the writer writes them), so
// a fresh walk pairs with its saved baseline.
void StoredNameInto(std::string& out, std::string_view name, NameCase nameCase);

// "c:\\root (/root)", or "drive c: (/)" for the root of a drive: a folder named for a message.
[[nodiscard]] std::string DescribeFolder(std::string_view path, std::string_view hostPath);

} // namespace database
