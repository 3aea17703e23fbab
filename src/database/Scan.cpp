// The walk of a drive: one entry per folder, in post-order (a folder after everything below it,
// the root last), with the bytes of the files directly in it.

#include "database/TDataBase.h"
#include "platform/Folder.h"
#include "platform/Platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {
void LowerAsciiInto(std::string& out, std::string_view name) {
    for (char c : name)
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c);
}

std::string LowerAscii(std::string_view text) {
    std::string lowered;
    LowerAsciiInto(lowered, text);
    return lowered;
}
} // namespace

class TScanner {
public:
    explicit TScanner(TDataBase& base) : base_(base) {}

    void Walk(const std::string& root, const std::string& hostFolder) {
        int error = 0;
        platform::OpenFolder folder = platform::OpenFolder::Open(hostFolder, error);
        path_ = LowerAscii(root);
        const std::uint64_t device = folder.valid() ? folder.Device() : 0;
        ScanFolder(folder, device);
    }

private:
    // Lists `folder` (which may have failed to open: it then counts 0 and has nothing below),
    // walks its sub-folders in listing order and appends its own entry last.
    void ScanFolder(const platform::OpenFolder& folder, std::uint64_t device) {
        platform::ProcessMessages();
        std::uint64_t sum = 0;  // unsigned: sums wrap instead of overflowing
        std::string subfolders; // their names, each ended by a zero byte
        if (folder.valid()) {
            folder.List([&](const platform::FolderEntry& entry) {
                if (entry.isFolder)
                    subfolders.append(entry.name).push_back('\0');
                else
                    sum += static_cast<std::uint64_t>(entry.length);
            });
        }
        for (std::size_t at = 0; at < subfolders.size();) {
            const std::string_view name(subfolders.data() + at);
            at += name.size() + 1;
            ScanChild(folder, name, device);
        }
        base_.Append(path_, static_cast<TDataBase::Count>(sum));
    }

    void ScanChild(const platform::OpenFolder& parent, std::string_view name,
                   std::uint64_t device) {
        int error = 0;
        platform::OpenFolder child = parent.OpenChild(name, error);
        std::uint64_t childDevice = device;
        if (child.valid()) {
            childDevice = child.Device();
            // Another file system is entered only when it is a disk; the folder where a virtual
            // or network one is mounted keeps its entry, with nothing counted below it.
            if (childDevice != device && !child.OnDiskFileSystem())
                child = platform::OpenFolder();
        }
        const std::size_t length = path_.size();
        path_.push_back('\\');
        LowerAsciiInto(path_, name);
        ScanFolder(child, childDevice);
        path_.resize(length);
    }

    TDataBase& base_;
    std::string path_; // the stored path of the folder in hand
};

std::unique_ptr<TDataBase> TDataBase::CreateScan(const std::string& root,
                                                 const std::string& hostFolder) {
    std::unique_ptr<TDataBase> base(new TDataBase);
    base->timeText_ = platform::DateTimeText(platform::LocalNow());
    platform::OpenFolder::RaiseHandleLimit();
    TScanner(*base).Walk(root, hostFolder);
    base->folders_.shrink_to_fit();
    base->sizes_.shrink_to_fit();
    return base;
}

std::unique_ptr<TDataBase> TDataBase::CreateScan(const std::string& root) {
    const std::string lowered = LowerAscii(root);
    std::optional<std::string> host;
    if (lowered.size() == 2 && lowered[1] == ':')
        host = platform::DriveRoot(platform::ProgramFolder(), lowered[0]);
    // A root that is no present drive cannot be listed: its one entry counts 0.
    return CreateScan(root, host.value_or(std::string()));
}
