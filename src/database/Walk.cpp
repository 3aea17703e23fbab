// The walks of a folder tree. Both read a folder's listing whole before descending, open each
// sub-folder relative to its parent, and apply the same rules; they differ only in who does the
// work and when the entries are handed on.

#include "database/Walk.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Folder.h"
#include "platform/Platform.h"

namespace database {

void LowerAsciiInto(std::string& out, std::string_view text) {
    for (char c : text)
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c);
}

namespace {

// The bytes of the files directly in `folder`; `subfolder` is called with each sub-folder name
// in listing order. A folder that failed to open counts 0 and has none.
template <class OnSubfolder>
std::uint64_t ListFolder(const platform::OpenFolder& folder, OnSubfolder&& subfolder) {
    std::uint64_t sum = 0; // unsigned: a sum wraps instead of overflowing
    if (folder.valid()) {
        folder.List([&](const platform::FolderEntry& entry) {
            if (entry.isFolder)
                subfolder(entry.name);
            else
                sum += static_cast<std::uint64_t>(entry.length);
        });
    }
    return sum;
}

// Opens the sub-folder `name`. Another file system is entered only when it is a disk one: the
// folder where a virtual or network file system is mounted is given back unopened, so that it
// keeps its entry with nothing counted below it.
platform::OpenFolder OpenSubfolder(const platform::OpenFolder& parent, std::string_view name,
                                   std::uint64_t parentDevice, std::uint64_t& device) {
    int error = 0;
    platform::OpenFolder child = parent.OpenChild(name, error);
    device = parentDevice;
    if (child.valid()) {
        device = child.Device();
        if (device != parentDevice && !child.OnDiskFileSystem())
            return {};
    }
    return child;
}

platform::OpenFolder OpenRoot(const std::string& hostFolder, std::uint64_t& device) {
    int error = 0;
    platform::OpenFolder root = platform::OpenFolder::Open(hostFolder, error);
    device = root.valid() ? root.Device() : 0;
    return root;
}

// ---- One thread ----

class SerialWalker {
public:
    explicit SerialWalker(const EntrySink& sink) : sink_(sink) {}

    void Walk(const std::string& root, const std::string& hostFolder) {
        std::uint64_t device = 0;
        const platform::OpenFolder folder = OpenRoot(hostFolder, device);
        LowerAsciiInto(path_, root);
        ScanFolder(folder, device);
    }

private:
    void ScanFolder(const platform::OpenFolder& folder, std::uint64_t device) {
        platform::ProcessMessages();
        std::string names; // each ended by a zero byte
        const std::uint64_t sum =
            ListFolder(folder, [&](std::string_view name) { names.append(name).push_back('\0'); });
        for (std::size_t at = 0; at < names.size();) {
            const std::string_view name(names.data() + at);
            at += name.size() + 1;
            std::uint64_t childDevice = 0;
            const platform::OpenFolder child = OpenSubfolder(folder, name, device, childDevice);
            const std::size_t length = path_.size();
            path_.push_back('\\');
            LowerAsciiInto(path_, name);
            ScanFolder(child, childDevice);
            path_.resize(length);
        }
        sink_(path_, sum);
    }

    const EntrySink& sink_;
    std::string path_;
};

// ---- A pool of threads ----

// One folder of the tree being walked. Its sub-folders are consecutive nodes in listing order.
struct Node {
    std::string name; // as the file system gives it; lowered when the paths are written
    std::uint64_t bytes = 0;
    std::size_t firstChild = 0;
    std::size_t childCount = 0;
};

// A folder waiting to be listed: its node, and the open parent to open it from. The parent
// closes when the last of its waiting sub-folders has been opened, so the open folders are
// those with sub-folders still waiting, not every folder seen.
struct Task {
    Node* node = nullptr;
    std::shared_ptr<const platform::OpenFolder> parent;
    std::uint64_t parentDevice = 0;
};

class ParallelWalker {
public:
    explicit ParallelWalker(unsigned threads) : threads_(threads) {}

    void Walk(const std::string& root, const std::string& hostFolder, const EntrySink& sink) {
        Node& top = nodes_.emplace_back();
        top.name = root;
        std::uint64_t device = 0;
        Expand(top, OpenRoot(hostFolder, device), device);
        RunPool();
        if (error_)
            std::rethrow_exception(error_);
        Emit(sink);
    }

private:
    // Lists `folder` into `node` and queues its sub-folders, the first on top.
    void Expand(Node& node, platform::OpenFolder folder, std::uint64_t device) {
        std::vector<std::string> names;
        node.bytes =
            ListFolder(folder, [&names](std::string_view name) { names.emplace_back(name); });
        if (names.empty())
            return;
        const auto handle = std::make_shared<const platform::OpenFolder>(std::move(folder));
        {
            std::lock_guard lock(mutex_);
            node.firstChild = nodes_.size();
            node.childCount = names.size();
            for (std::string& name : names)
                nodes_.push_back(Node{std::move(name)});
            for (std::size_t i = names.size(); i-- > 0;)
                waiting_.push_back(Task{&nodes_[node.firstChild + i], handle, device});
        }
        work_.notify_all();
    }

    // Takes the next waiting folder; false when there is none and none can come any more.
    bool Take(Task& task) {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return !waiting_.empty() || busy_ == 0 || error_; });
        if (waiting_.empty() || error_)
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
                std::uint64_t device = 0;
                platform::OpenFolder folder =
                    OpenSubfolder(*task.parent, task.node->name, task.parentDevice, device);
                task.parent.reset();
                Expand(*task.node, std::move(folder), device);
            } catch (...) {
                std::lock_guard lock(mutex_);
                error_ = std::current_exception();
            }
            std::lock_guard lock(mutex_);
            if ((--busy_ == 0 && waiting_.empty()) || error_)
                work_.notify_all();
        }
        std::lock_guard lock(mutex_);
        ++finished_;
        done_.notify_all();
    }

    // The calling thread keeps the window live until the pool is through.
    void RunPool() {
        std::vector<std::jthread> pool;
        for (unsigned i = 0; i < threads_; ++i)
            pool.emplace_back([this] { Work(); });
        std::unique_lock lock(mutex_);
        do {
            lock.unlock();
            platform::ProcessMessages();
            lock.lock();
        } while (!done_.wait_for(lock, std::chrono::milliseconds(10),
                                 [this] { return finished_ == threads_; }));
    }

    // Hands on the entries in post-order, building each path from its ancestors' names.
    void Emit(const EntrySink& sink) {
        struct Frame {
            const Node* node;
            std::size_t nextChild;
            std::size_t pathLength; // of the parent's path
        };
        std::string path;
        LowerAsciiInto(path, nodes_.front().name);
        std::vector<Frame> stack{{&nodes_.front(), 0, 0}};
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.nextChild < frame.node->childCount) {
                const Node& child = nodes_[frame.node->firstChild + frame.nextChild++];
                const std::size_t length = path.size();
                path.push_back('\\');
                LowerAsciiInto(path, child.name);
                stack.push_back({&child, 0, length});
                continue;
            }
            sink(path, frame.node->bytes);
            path.resize(frame.pathLength);
            stack.pop_back();
        }
    }

    const unsigned threads_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<Node> nodes_; // references stay valid as it grows
    std::vector<Task> waiting_;
    unsigned busy_ = 0;
    unsigned finished_ = 0;
    std::exception_ptr error_;
};

} // namespace

void WalkSerial(const std::string& root, const std::string& hostFolder, const EntrySink& sink) {
    SerialWalker(sink).Walk(root, hostFolder);
}

void WalkParallel(const std::string& root, const std::string& hostFolder, unsigned threads,
                  const EntrySink& sink) {
    ParallelWalker(std::max(threads, 1u)).Walk(root, hostFolder, sink);
}

} // namespace database
