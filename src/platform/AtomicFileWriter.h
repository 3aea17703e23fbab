#pragma once
// Writes a file so that it is either wholly replaced or left untouched: the text goes to a
// temporary file in the target's folder, which is synced and then renamed over the target.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class AtomicFileWriter {
public:
    // Starts the temporary file. Throws FileError when the target is not a regular file or the
    // temporary cannot be created. `syncToDisk` = false skips fsync (benchmarks only).
    explicit AtomicFileWriter(const std::string& target, bool syncToDisk = true);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    // Without Commit() the temporary file is removed and the target stays as it was.
    ~AtomicFileWriter();

    // Buffers `text`; throws FileError when a write fails (disk full, ...).
    void Write(std::string_view text);
    // Flushes, syncs and renames over the target. Throws FileError on any failure.
    void Commit();

private:
    void Flush();
    // Writes some of the `size` bytes at `data` to the temporary file (at least one); fails
    // with the reason otherwise. One implementation per system.
    std::size_t WriteSome(const char* data, std::size_t size);
    void Discard() noexcept;
    // Removes the temporary file and throws FileError naming the target and the reason.
    [[noreturn]] void Fail(int error);
    [[noreturn]] void Fail(const std::string& message);

    static constexpr std::size_t kBufferSize = 1 << 20;

    std::string target_; // as the caller named it, for messages
    std::string real_;   // the file replaced: a link as target is followed
    std::string temporary_;
#ifdef _WIN32
    void* file_ = nullptr; // the temporary file's HANDLE
#else
    int fd_ = -1;
#endif
    bool sync_;
    std::string buffer_;
    std::uint64_t written_ = 0;
};

} // namespace platform
