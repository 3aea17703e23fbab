#pragma once
// Writes a file so that it is either wholly replaced or left untouched: the text goes to a
// temporary file in the target's folder, which is synced and then renamed over the target.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A stand-in that a test hands the writer to make a chosen write fail.
class WriteFaults {
public:
    virtual ~WriteFaults() = default;
    // The errno that the write starting at byte `written` of the file fails with, or 0.
    [[nodiscard]] virtual int BeforeWrite(std::uint64_t written) const = 0;
    // The errno that syncing the target's folder after the rename fails with, or 0.
    [[nodiscard]] virtual int BeforeFolderSync() const { return 0; }
};

class AtomicFileWriter {
public:
    // Who may read a file the writer creates. A file it replaces keeps its own access. On
    // Windows a new file takes the access of its folder either way.
    enum class Readers {
        Owner,   // a baseline lists every folder of a drive
        Everyone // a file that a service running as another user reads
    };

    // Throws FileError when `target` may not be replaced: it exists and is not a regular file
    // (a folder, a device, a fifo), or a link on the way to it, or the target itself, belongs
    // to neither the running user nor root (the message names that link). Lets a command
    // refuse a target before it does long work for it.
    static void CheckTarget(const std::string& target);

    // Starts the temporary file. Throws FileError when the target may not be replaced or the
    // temporary cannot be created. `syncToDisk` = false skips fsync (benchmarks only).
    explicit AtomicFileWriter(const std::string& target, const WriteFaults* faults = nullptr,
                              bool syncToDisk = true, Readers readers = Readers::Owner);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    // Without Commit() the temporary file is removed and the target stays as it was.
    ~AtomicFileWriter();

    // Buffers `text`; throws FileError when a write fails (disk full, ...).
    void Write(std::string_view text);
    // Flushes, syncs and renames over the target, then syncs its folder. Throws FileError on
    // any failure; one of the last sync says that the new file is in place all the same.
    void Commit();

private:
    static constexpr std::size_t kBufferSize = 1 << 20;

    void Flush();
    // Writes some of the `size` bytes at `data` to the temporary file, at least one, or fails
    // with the reason. One implementation per system, as are opening, Commit and Discard.
    std::size_t WriteSome(const char* data, std::size_t size);
    void Discard() noexcept;
    // Removes the temporary file and throws FileError naming the target and the reason.
    [[noreturn]] void Fail(int error);
    [[noreturn]] void Fail(const std::string& message);

    std::string target_;    // as the caller named it, for messages
    std::string temporary_; // the temporary's name; empty while it has none
    const WriteFaults* faults_;
    bool sync_;
    std::string buffer_;
    std::uint64_t written_ = 0;
#ifdef _WIN32
    std::string real_;     // the file replaced: a link of the user's own as target is followed
    void* file_ = nullptr; // the temporary file's HANDLE
#else
    void OpenTemporary();
    void KeepAccessOfReplacedFile();
    void GiveTemporaryAName();
    void SyncFolder();

    std::string name_; // the replaced file's name in folder_, reached through trusted links only
    int folder_ = -1;
    int fd_ = -1;
    bool replacing_ = false;
    unsigned mode_ = 0600;
    unsigned owner_ = 0;
    unsigned group_ = 0;
#endif
};

} // namespace platform
