#pragma once
// The small OS layer. Everything above it is portable; this header is the whole of what the
// core asks of the operating system, so another implementation file can fill it for another
// system.

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// A failure of the program's own file work: names the file and says why.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reason the errno value `error` stands for, as this system words its errors for the user
// (on Windows the system's own text, in the user's language).
[[nodiscard]] std::string ErrorText(int error);
// "cannot <verb> <path>: <reason of errno>" -- the one shape every file failure message takes.
[[nodiscard]] std::string FileFailure(std::string_view verb, std::string_view path, int error);
// The same shape with a reason of the program's own ("not a database file").
[[nodiscard]] std::string FileFailure(std::string_view verb, std::string_view path,
                                      std::string_view reason);

// ---- Program folder and drives ----------------------------------------------------------------

// The folder of the running program as the system reports it, ending in the path separator.
[[nodiscard]] std::string SystemProgramFolder();

// The drives a walk can be asked for: a letter (a-z) and the host folder it stands for.
class Drives {
public:
    virtual ~Drives() = default;
    // The host folder of drive `letter`, or none when that drive is not present.
    [[nodiscard]] virtual std::optional<std::string> Root(char letter) const = 0;
    // Bit 0 for a, bit 1 for b ... bit 25 for z: the drives present now.
    [[nodiscard]] std::uint32_t Mask() const;
};

// The machine's drives. On Linux drive c is "/" and the links named by one letter in
// `linkFolder` add drives or move c; on Windows they are the system's drive letters.
class SystemDrives final : public Drives {
public:
    // Links in `linkFolder` first, then in `sharedLinkFolder` (when not empty).
    explicit SystemDrives(std::string linkFolder, std::string sharedLinkFolder = {})
        : linkFolder_(std::move(linkFolder)), sharedLinkFolder_(std::move(sharedLinkFolder)) {}
    [[nodiscard]] std::optional<std::string> Root(char letter) const override;

private:
    std::string linkFolder_;
    std::string sharedLinkFolder_;
};

// A fixed table of drives, for tools and tests that point letters at folders of their own.
class FixedDrives final : public Drives {
public:
    explicit FixedDrives(std::map<char, std::string> roots) : roots_(std::move(roots)) {}
    [[nodiscard]] std::optional<std::string> Root(char letter) const override;

private:
    std::map<char, std::string> roots_;
};

// ---- Paths ------------------------------------------------------------------------------------

// The separator the system writes between the folders of a host path.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif
// Whether the system's folder names ignore letter case (Windows), or are bytes (Linux).
#ifdef _WIN32
inline constexpr bool kNamesIgnoreCase = true;
#else
inline constexpr bool kNamesIgnoreCase = false;
#endif
// Whether `c` separates the folders of a host path ('/' everywhere, '\\' too on Windows).
[[nodiscard]] bool IsPathSeparator(char c);
// The folder part of a host path, up to and including its last separator; empty when the path
// has none ("/a/b.vnh" gives "/a/", "/b.vnh" gives "/", "b.vnh" gives "").
[[nodiscard]] std::string_view FolderPart(std::string_view path);

// ---- Time -------------------------------------------------------------------------------------

[[nodiscard]] std::tm LocalNow();
// The local broken-down time of `t`, seconds rounded down to even (the 2-second file clock).
[[nodiscard]] std::tm LocalFileTime(std::time_t t);
// The locale's date, and unless hours, minutes and seconds are all 0, a blank and its time.
[[nodiscard]] std::string DateTimeText(const std::tm& moment);

// ---- Files and folders ------------------------------------------------------------------------

enum class EntryKind { Missing, Folder, File };
struct FileInfo {
    EntryKind kind = EntryKind::Missing;
    std::time_t modified = 0;
    std::int64_t size = 0;
};
// What stands at `path` (links followed). Anything that is neither missing nor a folder is a file.
[[nodiscard]] FileInfo Probe(const std::string& path);
[[nodiscard]] bool FolderExists(const std::string& path);
// Creates one folder; throws FileError naming it and the reason when that fails.
void CreateFolder(const std::string& path);
// `path` made absolute against the working folder (no links resolved).
[[nodiscard]] std::string AbsolutePath(const std::string& path);
// Creates the folder `folder` and every missing folder above it, the outermost first. Throws
// std::runtime_error("Unable to create directory") for a name without any folder part, and
// FileError naming the folder and the reason when one cannot be created.
void CreateFolders(std::string_view folder);
// Up to `most` bytes from the start of the file `path` (all of it when it is shorter). Throws
// FileError naming the file and the reason when it cannot be opened or read.
[[nodiscard]] std::string ReadFileStart(const std::string& path, std::size_t most);
// The same for a file of the program's own that must be a regular file (links followed): it is
// opened without waiting for a FIFO's writer or a device, and anything else is refused with a
// FileError naming it, so that a FIFO or /dev/zero in its place can neither hang nor fill memory.
[[nodiscard]] std::string ReadRegularFileStart(const std::string& path, std::size_t most);
// Removes the file `path`; throws FileError naming it and the reason when that fails.
void RemoveFile(const std::string& path);

// ---- Drive space ------------------------------------------------------------------------------

// The size of the file system holding `folder`, and what of it the user can still fill.
struct DriveSpace {
    std::uint64_t size = 0;
    std::uint64_t free = 0;
};
// Throws FileError naming `folder` and the reason when the system cannot tell.
[[nodiscard]] DriveSpace SpaceOf(const std::string& folder);

// ---- Case folding -----------------------------------------------------------------------------

// `text` with every character lower-cased by the user's locale (UTF-8 decoded; a byte that does
// not decode stands for itself). Two paths name the same folder when their folds are equal.
[[nodiscard]] std::string FoldCase(std::string_view text);

// Whether the file system holding `folder` takes names that differ only in letter case for one
// name. Windows volumes do; on POSIX systems every drive is taken to tell case apart.
[[nodiscard]] bool IgnoresLetterCase(const std::string& folder);

// The name of the account whose number a file gives as its owner; empty where the system knows
// no such account (or, on Windows, where a walk reads no owners).
[[nodiscard]] std::string AccountName(std::uint32_t owner);

// ---- Shell ------------------------------------------------------------------------------------

// Hands `target` to the desktop's opener without waiting: on Linux xdg-open, without a shell
// (`parameters` and `showCommand` mean nothing to it); on Windows the shell's default action
// with `parameters` and the show-window value `showCommand`. Throws FileError naming `target`
// and the reason when the opener could not be started ("cannot open X: xdg-open is not
// installed"); what the opener does with it afterwards is not waited for.
void OpenWithDesktop(const std::string& target, const std::string& parameters,
                     const std::string& workingFolder, int showCommand);

// ---- Message processing -----------------------------------------------------------------------

// Long loops call ProcessMessages() so that a window can stay live. It does nothing until a
// window installs a handler; the handler decides how often it really does work.
void SetMessageHandler(std::function<void()> handler);
void ProcessMessages();

} // namespace platform
