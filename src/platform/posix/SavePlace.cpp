#include "platform/posix/SavePlace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <string_view>

#include "platform/Platform.h"

namespace platform::posix {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

namespace {

// As many links as the kernel follows in one lookup before it calls it a loop.
constexpr int kMostLinks = 40;

// Root can replace any file anyway; a link of the user's own is the user's own choice.
bool MayBeFollowed(const struct stat& link) {
    return link.st_uid == ::geteuid() || link.st_uid == 0;
}

std::string Joined(const std::string& folder, std::string_view name) {
    if (folder.empty())
        return std::string(name);
    std::string joined = folder;
    if (joined.back() != '/')
        joined += '/';
    return joined.append(name);
}

// The names of `path`, in order. A path that ends in a separator names a folder: its last
// name is ".".
std::deque<std::string> NamesOf(std::string_view path) {
    std::deque<std::string> names;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            names.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (!path.empty() && path.back() == '/')
        names.emplace_back(".");
    return names;
}

// What the link open as `link` (O_PATH | O_NOFOLLOW) holds; empty with errno set on failure.
std::string LinkText(const Descriptor& link) {
    std::string text(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(link.get(), "", text.data(), text.size());
    if (length < 0)
        return {};
    if (length == 0)
        errno = ENOENT;
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// One walk: the folder reached so far, the names still to go, and the folder's path as the
// walk came to it (for naming a link that is refused).
class Walk {
public:
    explicit Walk(const std::string& target)
        : names_(NamesOf(target)), shown_(target.starts_with('/') ? "/" : "") {}

    SavePlace Run() {
        if (!StartAt(shown_.empty() ? "." : "/"))
            return Failed(errno);
        if (names_.empty())
            return Failed(ENOENT);
        while (!names_.empty()) {
            std::string name = std::move(names_.front());
            names_.pop_front();
            const bool last = names_.empty();
            if (last && (name == "." || name == ".."))
                return Reached(std::move(name));
            if (name == ".")
                continue;
            if (!Step(name, last))
                return last && errno == ENOENT ? Reached(std::move(name)) : Failed(errno);
            if (reached_)
                return Reached(std::move(name));
        }
        return Failed(ENOENT); // not reached: the last name is always taken above
    }

private:
    bool StartAt(const char* path) {
        folder_ = Descriptor(::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC));
        return folder_.valid();
    }

    // Goes through `name`: into a folder, along a link, or for the last name, onto the file.
    // False with errno set when that fails.
    bool Step(const std::string& name, bool last) {
        Descriptor entry(::openat(folder_.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!entry.valid() || ::fstat(entry.get(), &info) != 0)
            return false;
        if (S_ISLNK(info.st_mode))
            return Follow(entry, info, name);
        if (last) {
            reached_ = true;
            return true;
        }
        if (!S_ISDIR(info.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        folder_ = std::move(entry);
        shown_ = Joined(shown_, name);
        return true;
    }

    // The link is read through the very descriptor whose owner was looked at, so it cannot be
    // swapped for another in between.
    bool Follow(const Descriptor& link, const struct stat& info, const std::string& name) {
        if (!MayBeFollowed(info))
            throw FileError(FileFailure("write", Joined(shown_, name),
                                        "it is a link that belongs to another user"));
        if (++links_ > kMostLinks) {
            errno = ELOOP;
            return false;
        }
        const std::string text = LinkText(link);
        if (text.empty())
            return false;
        if (text.front() == '/') {
            shown_.assign(1, '/'); // `= "/"` here sets off a false -Wrestrict alarm of GCC 12
            if (!StartAt("/"))
                return false;
        }
        std::deque<std::string> names = NamesOf(text);
        names_.insert(names_.begin(), names.begin(), names.end());
        return true;
    }

    SavePlace Reached(std::string name) { return {std::move(folder_), std::move(name), 0}; }
    static SavePlace Failed(int error) { return {Descriptor(), {}, error}; }

    Descriptor folder_;
    std::deque<std::string> names_;
    std::string shown_;
    int links_ = 0;
    bool reached_ = false;
};

} // namespace

SavePlace FindSavePlace(const std::string& target) {
    return Walk(target).Run();
}

} // namespace platform::posix
