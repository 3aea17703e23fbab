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
    void Discard() noexcept;
    [[noreturn]] void Fail(int error);

    std::string target_; // as the caller named it, for messages
    std::string real_;   // the file replaced: a link as target is followed
    std::string temporary_;
    int fd_ = -1;
    bool sync_;
    std::string buffer_;
    std::uint64_t written_ = 0;
};

} // namespace platform
