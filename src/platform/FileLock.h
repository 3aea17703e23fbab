#pragma once
// An exclusive lock on a small lock file, held for as long as the object lives. Programs that
// read, merge and replace one shared file take it first, so that two of them running at once
// take turns instead of one replacing the file with a merge that lacks the other's part.

#include <cstdint>
#include <string>

namespace platform {

class FileLock {
public:
    // Opens `lockFile`, creating it when it is missing, and waits until no other holder of a
    // lock on it is left. Throws FileError naming the file and the reason.
    explicit FileLock(const std::string& lockFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    std::intptr_t handle_ = -1; // the open lock file: a descriptor, or a HANDLE on Windows
};

} // namespace platform
