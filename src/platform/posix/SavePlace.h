#pragma once
// Where a save to a path lands. The path is walked one name at a time, and a link met on the
// way, or the target itself being a link, is followed only when it belongs to the running user
// or to root: a link that another user planted in a folder open to them could otherwise send a
// save of root's over any file of root's.

#include <string>
#include <utility>

namespace platform::posix {

// A file descriptor that closes itself; -1 when it holds none.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The folder that holds the file a save replaces, and that file's name in it.
struct SavePlace {
    Descriptor folder; // open for lookups only (O_PATH); a later swap of a name on the way
                       // cannot move it
    std::string name;  // no link, or nothing yet; "." or ".." when the target names a folder
    int error = 0;     // non-zero: the folder could not be reached, for this reason (an errno)
};

// Walks `target` from "/" or the working folder. Throws FileError naming the link
// ("cannot write LINK: it is a link that belongs to another user") when a link on the way, or
// the target itself, belongs to someone else. Any other failure comes back in `error`.
[[nodiscard]] SavePlace FindSavePlace(const std::string& target);

} // namespace platform::posix
