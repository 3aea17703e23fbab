// Folder reading on Windows: a sub-folder is opened relative to its open parent (NtOpenFile
// with the parent as root), so no path is ever built and no length limit applies; a listing
// hands over each entry's attributes and length, so nothing is asked per file. Reparse points
// (junctions, symbolic links, mount points, cloud placeholders) are never entered: they count
// as files of the length the listing gives them, so no loop and no second volume is walked.

#include <windows.h>
#include <winternl.h>

#include <array>
#include <cerrno>

#include "platform/Folder.h"
#include "platform/win32/Wide.h"

namespace platform {

namespace {
HANDLE AsHandle(OpenFolder::Handle handle) {
    return static_cast<HANDLE>(handle);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}
} // namespace

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        if (handle_ != kClosed)
            ::CloseHandle(AsHandle(handle_));
        handle_ = std::exchange(other.handle_, kClosed);
    }
    return *this;
}

OpenFolder::~OpenFolder() {
    if (handle_ != kClosed)
        ::CloseHandle(AsHandle(handle_));
}

OpenFolder OpenFolder::Open(const std::string& hostPath, int& error) {
    error = 0;
    // The root of a walk may itself be a link or a mount point: it is followed.
    const HANDLE handle =
        ::CreateFileW(win32::LongPath(hostPath).c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                      kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = win32::ErrnoOf(::GetLastError());
        return {};
    }
    OpenFolder folder(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = ENOTDIR;
        return {};
    }
    return folder;
}

namespace {
// Opens the entry `name` of the open folder `folder` with `access`, never following a link (a
// name that became one since the listing is the link itself).
NTSTATUS OpenBeside(HANDLE folder, std::string_view name, ACCESS_MASK access, ULONG options,
                    HANDLE& opened) {
    std::wstring wide = win32::Widen(name);
    UNICODE_STRING objectName{};
    objectName.Buffer = wide.data();
    objectName.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    objectName.MaximumLength = objectName.Length;
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &objectName, 0, folder, nullptr);
    IO_STATUS_BLOCK status{};
    return ::NtOpenFile(&opened, access, &attributes, &status, kShareAll,
                        options | FILE_OPEN_FOR_BACKUP_INTENT | FILE_OPEN_REPARSE_POINT);
}
} // namespace

OpenFolder OpenFolder::OpenChild(std::string_view name, int& error) const {
    error = 0;
    HANDLE child = nullptr;
    const NTSTATUS result = OpenBeside(AsHandle(handle_), name, FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                       FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, child);
    if (!NT_SUCCESS(result)) {
        error = win32::ErrnoOf(::RtlNtStatusToDosError(result));
        return {};
    }
    return OpenFolder(child);
}

std::uint32_t OpenFolder::OwnerOf(std::string_view name) const {
    HANDLE file = nullptr;
    // READ_CONTROL alone: the file's contents are never opened.
    if (!NT_SUCCESS(OpenBeside(AsHandle(handle_), name, READ_CONTROL, 0, file)))
        return FolderEntry::kUnknownOwner;
    const std::uint32_t owner = win32::OwnerOfHandle(file);
    ::CloseHandle(file);
    return owner;
}

std::size_t OpenFolder::RaiseHandleLimit() {
    // The system's limit per process is about sixteen million handles; there is nothing to raise.
    return std::size_t{1} << 24;
}

// A folder's own entries take room in the volume's file table, which no listing tells.
OpenFolder::Stat OpenFolder::Info() const {
    return {Device(), 0};
}

std::uint64_t OpenFolder::Device() const {
    // Another volume is reached only through a mount point, which is never entered.
    return 0;
}

std::pair<std::uint64_t, std::uint64_t> OpenFolder::Identity() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(AsHandle(handle_), &info))
        return {0, 0};
    return {info.dwVolumeSerialNumber,
            (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

bool OpenFolder::OnDiskFileSystem() const {
    return true;
}

// Volumes are never entered through their mount points here: the listing reports those as
// reparse points, which the walk counts as files.
MountPlan ReadMountPlan(const OpenFolder&) {
    return {};
}

int OpenFolder::ListRaw(void (*visit)(void*, const FolderEntry&), void* context,
                        const MountPlan::Folder* /*mounts*/) const {
    alignas(LONGLONG) std::array<char, 64 * 1024> buffer;
    std::string name;
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!::GetFileInformationByHandleEx(AsHandle(handle_), kind, buffer.data(),
                                            static_cast<DWORD>(buffer.size()))) {
            // An empty drive root lists nothing at all, not even "." and "..".
            const DWORD error = ::GetLastError();
            const bool end =
                error == ERROR_NO_MORE_FILES ||
                (error == ERROR_FILE_NOT_FOUND && kind == FileIdBothDirectoryRestartInfo);
            return end ? 0 : win32::ErrnoOf(error);
        }
        kind = FileIdBothDirectoryInfo;
        for (std::size_t offset = 0;;) {
            const auto* raw =
                reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
            const std::wstring_view wide(raw->FileName, raw->FileNameLength / sizeof(wchar_t));
            if (wide != L"." && wide != L"..") {
                name = win32::Narrow(wide);
                const bool folder = IsFolder(raw->FileAttributes);
                FolderEntry entry{name, folder};
                if (!folder) {
                    entry.length = raw->EndOfFile.QuadPart;
                    entry.allocated = raw->AllocationSize.QuadPart;
                    entry.modified = win32::UnixSecondsOf(raw->LastWriteTime.QuadPart);
                    // The listing does not say how many names a file has: every file gives its
                    // number, and the walk takes the room of each number once.
                    entry.fileId = static_cast<std::uint64_t>(raw->FileId.QuadPart);
                }
                visit(context, entry);
            }
            if (raw->NextEntryOffset == 0)
                break;
            offset += raw->NextEntryOffset;
        }
    }
}

} // namespace platform
