#pragma once
// The small OS layer. Everything above it is portable; this header is the whole of what the
// core asks of the operating system, so another implementation file can fill it for another
// system.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A failure of the program's own file work: names the file and says why.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "cannot <verb> <path>: <reason of errno>" -- the one shape every file failure message takes.
[[nodiscard]] std::string FileFailure(std::string_view verb, std::string_view path, int error);

// ---- Program folder and drives ----------------------------------------------------------------

// The folder of the running program, ending in the path separator.
[[nodiscard]] const std::string& ProgramFolder();

// The host folder that drive `letter` (a-z) stands for, looked up beside `programFolder`:
// a link drives/<letter> that leads to a folder, or "/" for c when there is no such link.
[[nodiscard]] std::optional<std::string> DriveRoot(const std::string& programFolder, char letter);

// Bit 0 for a, bit 1 for b ... bit 25 for z: the drives present beside `programFolder`.
[[nodiscard]] std::uint32_t LogicalDriveMask(const std::string& programFolder);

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

// Whether `c` separates folders in a host path: '/', and on Windows '\' too.
[[nodiscard]] constexpr bool IsFolderSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/'; // a Linux name may hold a '\'
#endif
}
// The folder part of a host path, up to and with its last separator ("/home/u/" for
// "/home/u/x.vnh", "C:\" for "C:\x.vnh"); empty for a name without any folder part.
[[nodiscard]] std::string_view FolderOfPath(std::string_view path);

// ---- Case folding -----------------------------------------------------------------------------

// `text` with every character lower-cased by the user's locale (UTF-8 decoded; a byte that does
// not decode stands for itself). Two paths name the same folder when their folds are equal.
[[nodiscard]] std::string FoldCase(std::string_view text);

// ---- Shell ------------------------------------------------------------------------------------

// Hands `target` to the desktop's opener without waiting: on Linux xdg-open, without a shell
// (`parameters` and `showCommand` mean nothing to it); on Windows the shell's default action
// with `parameters` and the show-window value `showCommand`. Returns false when the opener
// could not be started; callers may ignore it.
bool OpenWithDesktop(const std::string& target, const std::string& parameters,
                     const std::string& workingFolder, int showCommand);

// ---- Message processing -----------------------------------------------------------------------

// Long loops call ProcessMessages() so that a window can stay live. It does nothing until a
// window installs a handler; the handler decides how often it really does work.
void SetMessageHandler(std::function<void()> handler);
void ProcessMessages();

// ---- Fault injection, for tests only ----------------------------------------------------------

namespace testing {
// Makes ProgramFolder() answer `folder` (ending in '/'), so that tests can give the program a
// drives/ and default/ folder of their own. An empty text restores the real folder.
void SetProgramFolder(std::string folder);
// When set, a folder whose name this returns a non-zero errno for fails to open with that errno.
void SetOpenFolderFault(std::function<int(std::string_view name)> fault);
// When set, called before each write of the atomic writer with the bytes written so far; a
// non-zero errno makes that write fail with it.
void SetWriteFault(std::function<int(std::uint64_t written)> fault);
} // namespace testing

} // namespace platform
