// The walk of a folder tree. A pool of threads lists folders, each relative to its open parent;
// the entries are handed on afterwards in depth-first post-order, so the result is the same
// whatever the number of threads, and a one-thread walk is the same code with one worker.

#include "database/Walk.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "database/Exclusions.h"
#include "platform/Folder.h"
#include "platform/Platform.h"

namespace database {

bool IsUnreadableFolderError(int error) {
    switch (error) {
    case EACCES:       // permission denied
    case EPERM:        // refused by a security rule
    case ENOENT:       // gone since it was listed
    case ENOTDIR:      // replaced by something else since it was listed
    case ELOOP:        // replaced by a link since it was listed
    case ENAMETOOLONG: // a name the system cannot take back
#ifdef ESTALE
    case ESTALE: // a network file handle gone stale
#endif
        return true;
    default:
        return false;
    }
}

NameCase NameCaseOf(const std::string& hostFolder) {
    return platform::IgnoresLetterCase(hostFolder) ? NameCase::Lowered : NameCase::AsTheyAre;
}

void StoredNameInto(std::string& out, std::string_view name, NameCase nameCase) {
    const bool lower = nameCase == NameCase::Lowered;
    for (char c : name) {
        if (lower && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
        else if (c == '\r' || c == '\n' || c == '\x1a')
            c = '?';
        out.push_back(c);
    }
}

std::string DescribeFolder(std::string_view path, std::string_view hostPath) {
    std::string text = path.size() == 2 && path[1] == ':' ? "drive " : "";
    text.append(path).append(" (").append(hostPath).append(")");
    // A name's control bytes would reach a terminal or a log as commands: none of them is text.
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f')
            c = '?';
    }
    return text;
}

namespace {

// Handles kept aside for the system and the program itself, and per worker (the folder it lists,
// and a second one while it opens a folder again from the root).
constexpr std::size_t kReservedHandles = 16;
constexpr std::size_t kHandlesPerWorker = 3;
// Open parents kept for their waiting sub-folders. Past this, a folder is opened again from the
// root when its turn comes, so any depth and any width work with a bounded number of handles.
constexpr std::size_t kMostKeptParents = 4096;
// How often the calling thread lets the window work while the pool runs.
constexpr auto kPumpInterval = std::chrono::milliseconds(10);
// How many entries are handed on between two passes of message processing.
constexpr std::size_t kEntriesPerPump = 4096;

// A file that may have other names: the room it takes counts at its first name only.
struct NamedFile {
    std::uint64_t device = 0;
    std::uint64_t id = 0;
    std::uint64_t allocated = 0;
    std::uint32_t owner = platform::FolderEntry::kUnknownOwner;
    bool operator==(const NamedFile& other) const {
        return device == other.device && id == other.id;
    }
};

struct NamedFileHash {
    std::size_t operator()(const NamedFile& file) const {
        return std::hash<std::uint64_t>{}(file.id * 0x9E3779B97F4A7C15ull ^ file.device);
    }
};

// A file a folder keeps by name.
struct KeptName {
    std::string name;
    std::int64_t length = 0;
    std::int64_t disk = 0;
};

// The bytes of one owner's files.
struct OwnerSum {
    std::uint32_t owner = 0;
    std::uint64_t length = 0;
    std::uint64_t disk = 0;
};

void AddTo(std::vector<OwnerSum>& sums, std::uint32_t owner, std::uint64_t length,
           std::uint64_t disk) {
    // A folder's files seldom have more than one or two owners: a search beats a map.
    for (OwnerSum& sum : sums) {
        if (sum.owner == owner) {
            sum.length += length;
            sum.disk += disk;
            return;
        }
    }
    sums.push_back({owner, length, disk});
}

// One folder of the tree being walked. Its sub-folders are consecutive nodes in listing order.
struct Node {
    std::string name; // as the file system gives it
    const Node* parent = nullptr;
    std::uint64_t bytes = 0;           // unsigned: a sum wraps instead of overflowing
    std::uint64_t diskBytes = 0;       // of the files with one name only
    std::vector<NamedFile> namedFiles; // files that may have other names
    // Kept only where the walk is asked for what lies below the folder.
    std::uint32_t fileCount = 0;
    std::vector<KeptName> kept;   // the largest files, largest first
    std::vector<OwnerSum> owners; // of the files with one name only
    std::size_t firstChild = 0;
    std::size_t childCount = 0;
    int error = 0; // why this folder could not be read, or 0
    // The mount points at or below this folder, as the walk's plan has them; null for none.
    const platform::MountPlan::Folder* mounts = nullptr;
};

// A folder waiting to be listed: its node, and the open parent to open it from (none when the
// parent was closed to keep within the handle budget). The parent closes when the last of its
// waiting sub-folders has been opened.
struct Task {
    Node* node = nullptr;
    std::shared_ptr<const platform::OpenFolder> parent;
    std::uint64_t parentDevice = 0;
};

// A failure of the walk itself at one folder; turned into a message naming that folder.
struct FolderFailure {
    const Node* node;
    int error;
};

const platform::FolderSource& FileSystem() {
    static const platform::FolderSource source;
    return source;
}

// Shared by the calling thread and the workers: a worker stuck inside the system (a folder of a
// file system that no longer answers) keeps it alive after the walk has been given up, and finds
// the walk stopped when the system lets it go.
class Walker : public std::enable_shared_from_this<Walker> {
public:
    Walker(const std::string& hostFolder, const WalkOptions& options,
           std::optional<FileKeeping> keeping)
        : host_(hostFolder), keeping_(keeping), askOwners_(options.askOwners),
          source_(options.source ? *options.source : FileSystem()), progress_(options.progress),
          exclusions_(options.exclusions),
          nameCase_(options.nameCase.value_or(NameCaseOf(hostFolder))) {
        if (exclusions_ != nullptr && exclusions_->empty())
            exclusions_.reset();
        const std::size_t limit = platform::OpenFolder::RaiseHandleLimit();
        const std::size_t spare = limit > kReservedHandles ? limit - kReservedHandles : 0;
        threads_ = std::clamp<std::size_t>(options.threads, 1,
                                           std::max<std::size_t>(1, spare / 2 / kHandlesPerWorker));
        const std::size_t working = threads_ * kHandlesPerWorker;
        keptParentsBudget_ = std::min(kMostKeptParents, spare > working ? spare - working : 0);
    }

    void Run(const std::string& root, const EntrySink& sink,
             std::vector<UnreadableFolder>* unreadable, FileDetails* details) {
        Node& top = nodes_.emplace_back();
        top.name = root;
        try {
            // A worker opens the root too: a root that never answers (a dead network or FUSE
            // mount) must not keep the caller from giving the walk up on a cancel or a signal.
            waiting_.push_back(Task{&top, nullptr, 0});
            RunPool();
            if (error_)
                std::rethrow_exception(error_);
        } catch (const FolderFailure& failure) {
            throw platform::FileError(
                platform::FileFailure("read", Describe(*failure.node), failure.error));
        }
        if (Cancelled())
            throw WalkCancelled();
        Emit(sink, unreadable, details);
    }

    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

private:
    void ExpandRoot(Node& top) {
        int error = 0;
        platform::OpenFolder folder = source_.OpenRoot(host_, error);
        if (Stopped())
            return; // given up while the system held this worker
        if (!folder.valid())
            throw FolderFailure{&top, error};
        // Read in statements of their own: the listing below moves the folder away. The mount
        // table is read once, here, so every mount point is judged before it is touched.
        const platform::OpenFolder::Stat stat = folder.Info();
        mounts_ = source_.Mounts(folder);
        top.mounts = mounts_.Root();
        Expand(top, std::move(folder), stat);
    }

    // Lists `folder` into `node` and queues its sub-folders, the first on top. A mount point
    // that the plan leaves alone gets its entry, and is never opened; an excluded folder gets
    // neither.
    void Expand(Node& node, platform::OpenFolder folder, const platform::OpenFolder::Stat& stat) {
        const std::uint64_t device = stat.device;
        std::vector<std::string> names;
        std::uint64_t sum = 0;
        std::uint64_t diskSum = 0;
        ChildPaths paths(exclusions_.get(), node);
        const int error = folder.List(
            [&](const platform::FolderEntry& listed) {
                if (listed.isFolder) {
                    if (!paths.Excluded(listed.name))
                        names.emplace_back(listed.name);
                    return;
                }
                const platform::FolderEntry entry = WithOwner(folder, listed);
                sum += static_cast<std::uint64_t>(entry.length);
                const auto allocated = static_cast<std::uint64_t>(entry.allocated);
                if (entry.fileId == 0)
                    diskSum += allocated;
                else
                    node.namedFiles.push_back({device, entry.fileId, allocated, entry.owner});
                if (keeping_)
                    NoteFile(node, entry);
            },
            node.mounts);
        if (keeping_)
            KeepLargest(node.kept, keeping_->most);
        node.bytes = sum;
        // The folder's own room counts on the disk, as the room of its entries fills a drive too.
        node.diskBytes = diskSum + static_cast<std::uint64_t>(stat.allocated);
        if (error != 0)
            Unreadable(node, error); // what was listed before the failure stays
        CountListed();
        if (names.empty())
            return;
        const auto parent = KeepForSubfolders(std::move(folder));
        std::size_t leftAlone = 0;
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                return;
            node.firstChild = nodes_.size();
            node.childCount = names.size();
            for (std::string& name : names) {
                const platform::MountPlan::Folder* mounts =
                    node.mounts != nullptr ? node.mounts->Find(name) : nullptr;
                Node& child = nodes_.emplace_back();
                child.name = std::move(name);
                child.parent = &node;
                child.mounts = mounts;
            }
            for (std::size_t i = names.size(); i-- > 0;) {
                Node& child = nodes_[node.firstChild + i];
                if (IsLeftAlone(child))
                    ++leftAlone;
                else
                    waiting_.push_back(Task{&child, parent, device});
            }
        }
        listed_.fetch_add(leftAlone, std::memory_order_relaxed);
        work_.notify_all();
    }

    // `entry`, with its owner asked for where the listing gave none and the walk keeps owners.
    [[nodiscard]] platform::FolderEntry WithOwner(const platform::OpenFolder& folder,
                                                  const platform::FolderEntry& entry) const {
        platform::FolderEntry owned = entry;
        if (askOwners_ && keeping_ && entry.owner == platform::FolderEntry::kUnknownOwner)
            owned.owner = folder.OwnerOf(entry.name);
        return owned;
    }

    // Counts a file of `node`'s, keeps it by name while it is among the largest, and adds its
    // bytes to its owner's (a file with other names adds its room where it is counted).
    void NoteFile(Node& node, const platform::FolderEntry& entry) const {
        ++node.fileCount;
        if (keeping_->Keeps(entry.length, entry.allocated)) {
            node.kept.push_back({std::string(entry.name), entry.length, entry.allocated});
            if (node.kept.size() >= 2 * std::size_t{keeping_->most})
                KeepLargest(node.kept, keeping_->most);
        }
        if (entry.owner != platform::FolderEntry::kUnknownOwner)
            AddTo(node.owners, entry.owner, static_cast<std::uint64_t>(entry.length),
                  entry.fileId == 0 ? static_cast<std::uint64_t>(entry.allocated) : 0);
    }

    // The `most` longest of `files`, in the order they are listed.
    static void KeepLargest(std::vector<KeptName>& files, std::size_t most) {
        const std::size_t kept = std::min(files.size(), most);
        std::partial_sort(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(kept),
                          files.end(), ListedBefore<KeptName>);
        files.resize(kept);
    }

    // The paths below the root that the exclusions are asked about for the sub-folders of one
    // folder: the folder's own path is built once, from its lineage, and only when a pattern
    // looks at more than a name.
    class ChildPaths {
    public:
        ChildPaths(const Exclusions* exclusions, const Node& parent) : exclusions_(exclusions) {
            if (exclusions_ == nullptr || !exclusions_->NeedsPaths())
                return;
            const std::vector<const Node*> lineage = Lineage(parent);
            for (std::size_t i = 1; i < lineage.size(); ++i)
                path_.append(lineage[i]->name).push_back('/');
            parentLength_ = path_.size();
        }

        [[nodiscard]] bool Excluded(std::string_view name) {
            if (exclusions_ == nullptr)
                return false;
            if (!exclusions_->NeedsPaths())
                return exclusions_->Excludes(name);
            path_.resize(parentLength_);
            path_.append(name);
            return exclusions_->Excludes(path_);
        }

    private:
        const Exclusions* exclusions_;
        std::string path_;
        std::size_t parentLength_ = 0;
    };

    static bool IsLeftAlone(const Node& node) {
        return node.mounts != nullptr && node.mounts->kind == platform::MountPlan::Kind::Leave;
    }

    // A folder on another device than its parent that the mount table did not show when the
    // walk began (a btrfs sub-volume, or a mount made since) is judged by its own file system.
    static bool MayEnter(const Node& node, const platform::OpenFolder& folder) {
        if (node.mounts != nullptr && node.mounts->kind == platform::MountPlan::Kind::Enter)
            return true;
        return folder.OnDiskFileSystem();
    }

    // The open folder shared by its waiting sub-folders, or none past the handle budget.
    std::shared_ptr<const platform::OpenFolder> KeepForSubfolders(platform::OpenFolder folder) {
        if (keptParents_.fetch_add(1) >= keptParentsBudget_) {
            keptParents_.fetch_sub(1);
            return nullptr;
        }
        return {new platform::OpenFolder(std::move(folder)),
                [this](const platform::OpenFolder* kept) {
                    delete kept;
                    keptParents_.fetch_sub(1);
                }};
    }

    // A folder that may not be read keeps its entry; any other failure fails the walk.
    static void Unreadable(Node& node, int error) {
        if (!IsUnreadableFolderError(error))
            throw FolderFailure{&node, error};
        node.error = error;
    }

    // Opens `node`'s folder from the root, name by name, holding two folders at most.
    platform::OpenFolder OpenFromRoot(const Node& node, int& error) const {
        const std::vector<const Node*> lineage = Lineage(node);
        platform::OpenFolder folder = source_.OpenRoot(host_, error);
        for (std::size_t i = 1; i < lineage.size() && folder.valid(); ++i)
            folder = source_.OpenChild(folder, lineage[i]->name, error);
        return folder;
    }

    void Visit(Task& task) {
        Node& node = *task.node;
        if (node.parent == nullptr)
            return ExpandRoot(node);
        int error = 0;
        platform::OpenFolder folder = task.parent
                                          ? source_.OpenChild(*task.parent, node.name, error)
                                          : OpenFromRoot(node, error);
        task.parent.reset();
        if (Stopped())
            return; // given up while the system held this worker
        if (!folder.valid()) {
            Unreadable(node, error);
            CountListed();
            return;
        }
        const platform::OpenFolder::Stat stat = folder.Info();
        if (stat.device != task.parentDevice && !MayEnter(node, folder)) {
            CountListed();
            return;
        }
        Expand(node, std::move(folder), stat);
    }

    [[nodiscard]] bool Stopped() const { return stop_.load(std::memory_order_relaxed); }

    // One more folder done. The watcher's counter is copied by the calling thread: a worker
    // that outlives the walk must not touch what belongs to the caller.
    void CountListed() { listed_.fetch_add(1, std::memory_order_relaxed); }

    void PublishProgress() const {
        if (progress_ != nullptr)
            progress_->folders.store(listed_.load(std::memory_order_relaxed),
                                     std::memory_order_relaxed);
    }

    [[nodiscard]] bool Cancelled() const {
        return progress_ != nullptr && progress_->cancel.load(std::memory_order_relaxed);
    }

    // Takes the next waiting folder; false when there is none and none can come any more, or
    // when the walk stops.
    bool Take(Task& task) {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return !waiting_.empty() || busy_ == 0 || stop_; });
        if (waiting_.empty() || stop_)
            return false;
        task = std::move(waiting_.back());
        waiting_.pop_back();
        ++busy_;
        return true;
    }

    void Work() {
        Task task;
        while (Take(task)) {
            try {
                Visit(task);
            } catch (...) {
                std::lock_guard lock(mutex_);
                if (!error_)
                    error_ = std::current_exception();
                stop_ = true;
            }
            task = {};
            std::lock_guard lock(mutex_);
            if ((--busy_ == 0 && waiting_.empty()) || stop_)
                work_.notify_all();
        }
    }

    // The workers, ended on every way out. A pool that finished its work is joined; a stopped
    // one (cancelled, failed, or left by an exception) is told to stop and let go, since a
    // worker may be held inside the system by a folder that never answers, and nobody may wait
    // for it. Each worker keeps the walk alive until it returns.
    class Pool {
    public:
        explicit Pool(Walker& walker) : walker_(walker) {}
        Pool(const Pool&) = delete;
        Pool& operator=(const Pool&) = delete;
        ~Pool() {
            bool finished = false;
            {
                std::lock_guard lock(walker_.mutex_);
                finished = !walker_.stop_ && walker_.busy_ == 0 && walker_.waiting_.empty();
                walker_.stop_ = true;
                // Folders left waiting hold their open parents.
                walker_.waiting_.clear();
            }
            walker_.work_.notify_all();
            for (std::thread& thread : threads_) {
                if (finished)
                    thread.join();
                else
                    thread.detach();
            }
            walker_.PublishProgress();
        }
        void Start() {
            threads_.emplace_back([self = walker_.shared_from_this()] { self->Work(); });
        }

    private:
        Walker& walker_;
        std::vector<std::thread> threads_;
    };

    // The calling thread keeps the window live, and watches for a cancel, until the pool is
    // through.
    void RunPool() {
        Pool pool(*this);
        for (std::size_t i = 0; i < threads_; ++i)
            pool.Start();
        const auto through = [this] {
            return stop_ || (busy_ == 0 && waiting_.empty());
        };
        for (bool done = false; !done;) {
            platform::ProcessMessages();
            PublishProgress();
            std::unique_lock lock(mutex_);
            if (Cancelled()) {
                stop_ = true;
                work_.notify_all();
            }
            done = work_.wait_for(lock, kPumpInterval, through);
        }
    }

    // Hands on the entries in post-order, building each path from its ancestors' names.
    void Emit(const EntrySink& sink, std::vector<UnreadableFolder>* unreadable,
              FileDetails* details) {
        struct Frame {
            const Node* node;
            std::size_t nextChild;
            std::size_t pathLength; // of the parent's path
        };
        std::string path;
        // The root is the drive ("c:"), whose letter is stored lower-case on every drive.
        StoredNameInto(path, nodes_.front().name, NameCase::Lowered);
        std::vector<Frame> stack{{&nodes_.front(), 0, 0}};
        std::size_t emitted = 0;
        std::unordered_set<NamedFile, NamedFileHash> counted;
        OwnerTotals owners(details);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.nextChild < frame.node->childCount) {
                const Node& child = nodes_[frame.node->firstChild + frame.nextChild++];
                const std::size_t length = path.size();
                path.push_back('\\');
                StoredNameInto(path, child.name, nameCase_);
                stack.push_back({&child, 0, length});
                owners.Enter(stack.size() - 1);
                continue;
            }
            const Node& node = *frame.node;
            if (node.error != 0 && unreadable != nullptr)
                unreadable->push_back({path, HostPath(node), node.error});
            std::uint64_t diskBytes = node.diskBytes;
            owners.Add(node.owners);
            for (const NamedFile& file : node.namedFiles) {
                if (counted.insert(file).second) {
                    diskBytes += file.allocated;
                    owners.AddRoom(file.owner, file.allocated);
                }
            }
            sink(path, node.bytes, diskBytes);
            if (details != nullptr)
                AddDetails(*details, static_cast<std::uint32_t>(emitted), node);
            owners.Leave(static_cast<std::uint32_t>(emitted));
            path.resize(frame.pathLength);
            stack.pop_back();
            if (++emitted % kEntriesPerPump == 0)
                platform::ProcessMessages();
        }
        owners.Finish();
    }

    static void AddDetails(FileDetails& details, std::uint32_t folder, const Node& node) {
        details.fileCounts.push_back(node.fileCount);
        for (const KeptName& file : node.kept)
            details.kept.push_back({folder, file.name, file.length, file.disk});
    }

    // The sums per owner of the folders down to kOwnerDepth, gathered as the entries go out in
    // post-order: a folder deeper down adds to its ancestor at that depth, and a folder at or
    // above it passes its sums on to its parent when it goes out.
    class OwnerTotals {
    public:
        explicit OwnerTotals(FileDetails* details) : details_(details) {
            if (details_ != nullptr)
                open_.emplace_back();
        }
        // A folder at `depth` comes in.
        void Enter(std::size_t depth) {
            depth_ = depth;
            if (details_ != nullptr && depth <= kOwnerDepth)
                open_.emplace_back();
        }
        void Add(const std::vector<OwnerSum>& sums) {
            if (details_ == nullptr)
                return;
            for (const OwnerSum& sum : sums)
                AddTo(open_.back(), sum.owner, sum.length, sum.disk);
        }
        void AddRoom(std::uint32_t owner, std::uint64_t disk) {
            if (details_ != nullptr && owner != platform::FolderEntry::kUnknownOwner)
                AddTo(open_.back(), owner, 0, disk);
        }
        // The folder `folder`, at the depth last entered, goes out.
        void Leave(std::uint32_t folder) {
            if (details_ != nullptr && depth_ <= kOwnerDepth) {
                std::vector<OwnerSum> sums = std::move(open_.back());
                open_.pop_back();
                std::sort(sums.begin(), sums.end(),
                          [](const OwnerSum& a, const OwnerSum& b) { return a.owner < b.owner; });
                for (const OwnerSum& sum : sums) {
                    details_->ownerBytes.push_back({folder, IndexOf(sum.owner),
                                                    static_cast<std::int64_t>(sum.length),
                                                    static_cast<std::int64_t>(sum.disk)});
                    if (!open_.empty())
                        AddTo(open_.back(), sum.owner, sum.length, sum.disk);
                }
            }
            if (depth_ > 0)
                --depth_;
        }
        // Names the owners, once each.
        void Finish() {
            if (details_ == nullptr)
                return;
            details_->owners.resize(numbers_.size());
            for (const auto& [number, index] : numbers_) {
                std::string name = platform::AccountName(number);
                details_->owners[index] = name.empty() ? std::to_string(number) : std::move(name);
            }
        }

    private:
        std::uint32_t IndexOf(std::uint32_t number) {
            return numbers_.try_emplace(number, static_cast<std::uint32_t>(numbers_.size()))
                .first->second;
        }
        FileDetails* details_;
        std::size_t depth_ = 0;
        std::vector<std::vector<OwnerSum>> open_; // of the folders at or above the depth, open
        std::unordered_map<std::uint32_t, std::uint32_t> numbers_;
    };

    // `node` and its ancestors, the root first.
    static std::vector<const Node*> Lineage(const Node& node) {
        std::vector<const Node*> lineage;
        for (const Node* at = &node; at != nullptr; at = at->parent)
            lineage.push_back(at);
        std::reverse(lineage.begin(), lineage.end());
        return lineage;
    }

    [[nodiscard]] std::string HostPath(const Node& node) const {
        std::string path = host_;
        const std::vector<const Node*> lineage = Lineage(node);
        for (std::size_t i = 1; i < lineage.size(); ++i) {
            if (path.empty() || !platform::IsPathSeparator(path.back()))
                path += platform::kPathSeparator;
            path += lineage[i]->name;
        }
        return path;
    }

    [[nodiscard]] std::string StoredPath(const Node& node) const {
        std::string path;
        for (const Node* at : Lineage(node)) {
            if (at->parent != nullptr)
                path += '\\';
            StoredNameInto(path, at->name, at->parent != nullptr ? nameCase_ : NameCase::Lowered);
        }
        return path;
    }

    [[nodiscard]] std::string Describe(const Node& node) const {
        return DescribeFolder(StoredPath(node), HostPath(node));
    }

    const std::string host_;
    const std::optional<FileKeeping> keeping_; // none: the walk keeps nothing below the folder
    const bool askOwners_; // each file's owner asked for where the listing gives none
    const platform::FolderSource& source_;
    WalkProgress* const progress_;
    std::shared_ptr<const Exclusions> exclusions_; // null: nothing is left out
    const NameCase nameCase_;
    std::size_t threads_ = 1;
    std::size_t keptParentsBudget_ = 0;
    std::atomic<std::size_t> keptParents_{0};
    std::atomic<std::uint64_t> listed_{0};
    // Set by the worker that opens the root, before it queues any folder that reads it.
    platform::MountPlan mounts_;

    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<Node> nodes_; // references stay valid as it grows
    std::vector<Task> waiting_;
    std::size_t busy_ = 0;
    // Set under the mutex; read without it where a late answer only costs work.
    std::atomic<bool> stop_{false};
    std::exception_ptr error_;
};

} // namespace

void Walk(const std::string& root, const std::string& hostFolder, const WalkOptions& options,
          const EntrySink& sink, std::vector<UnreadableFolder>* unreadable, FileDetails* details) {
    const std::optional<FileKeeping> keeping =
        details != nullptr ? std::optional<FileKeeping>(details->keeping) : std::nullopt;
    std::make_shared<Walker>(hostFolder, options, keeping)->Run(root, sink, unreadable, details);
}

} // namespace database
