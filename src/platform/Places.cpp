#include "platform/Places.h"

#include <cstdlib>

#include "platform/Platform.h"
#ifdef _WIN32
#include "platform/win32/Wide.h"
#else
#include <unistd.h>
#endif

namespace platform {

namespace {
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string WithSeparator(std::string folder) {
    if (folder.empty() || !IsPathSeparator(folder.back()))
        folder += kSeparator;
    return folder;
}

bool IsPortable(const std::string& programFolder) {
    return FolderExists(programFolder + "default") || FolderExists(programFolder + "drives") ||
           Probe(programFolder + "portable").kind == EntryKind::File;
}

// The help text of an installed copy lies in the documentation folder of its prefix.
std::string InstalledHelpFile(const std::string& programFolder) {
    const std::string installed = programFolder + "../share/doc/varnhold/ReadMe.txt";
    return Probe(installed).kind == EntryKind::File ? installed : programFolder + "ReadMe.txt";
}

// A save writes into the baselines' folder, or creates it in the program folder.
std::string WhereBaselinesAreWritten(const Places& places) {
    return FolderExists(places.baselineFolder) ? places.baselineFolder : places.programFolder;
}

#ifndef _WIN32
// A per-user folder: the variable `name`, or `fallback` below the home folder: HOME, or the
// user database's when the environment has none (services get none). Empty when neither knows
// a home.
std::string UserFolder(const Environment& environment, const char* name, const char* fallback) {
    const std::string set = environment(name);
    if (!set.empty() && IsPathSeparator(set.front()))
        return WithSeparator(set);
    std::string home = environment("HOME");
    if (home.empty())
        home = AccountHome();
    return home.empty() ? std::string() : WithSeparator(home) + fallback;
}
#endif
} // namespace

std::string Places::BaselinePath(char letter) const {
    return baselineFolder + letter + ".vnh";
}

std::string Places::IgnorePath(char letter) const {
    return baselineFolder + letter + ".ignore";
}

std::string Places::HistoryFolder(char letter) const {
    return HistoryRoot() + letter + kSeparator;
}

std::string Places::HistoryRoot() const {
    std::string_view baselines = baselineFolder;
    while (!baselines.empty() && IsPathSeparator(baselines.back()))
        baselines.remove_suffix(1);
    return std::string(FolderPart(baselines)) + "history" + kSeparator;
}

std::string SystemEnvironment(const char* name) {
#ifdef _WIN32
    // A user's folder may hold letters outside the ANSI code page: the wide value, as UTF-8.
    const wchar_t* value = ::_wgetenv(win32::Widen(name).c_str());
    return value != nullptr ? win32::Narrow(value) : "";
#else
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
#endif
}

bool SystemFolderWritable(const std::string& folder) {
#ifdef _WIN32
    // The rights a folder grants are what creating a file in it tells: a file of this process's
    // own, gone again when it is closed.
    const std::wstring probe = win32::LongPath(WithSeparator(folder) + "varnhold-can-write-" +
                                               std::to_string(::GetCurrentProcessId()) + ".tmp");
    const HANDLE file =
        ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_EXISTS;
    ::CloseHandle(file);
    return true;
#else
    return ::access(folder.c_str(), W_OK) == 0;
#endif
}

Places PortablePlaces(const std::string& programFolder) {
    const std::string folder = WithSeparator(programFolder);
    return {folder, folder + "default" + kSeparator, folder + "drives" + kSeparator,
            folder + "ReadMe.txt", true, {}};
}

Places LocatePlaces(const std::string& programFolder, const Environment& environment,
                    const FolderWritable& writable) {
    Places places = PortablePlaces(programFolder);
    if (IsPortable(places.programFolder) && writable(WhereBaselinesAreWritten(places)))
        return places;
#ifdef _WIN32
    const std::string local = environment("LOCALAPPDATA");
    if (local.empty())
        return places;
    places.baselineFolder = WithSeparator(local) + "Varnhold\\default\\";
    places.drivesFolder = WithSeparator(local) + "Varnhold\\drives\\";
#else
    const std::string data = UserFolder(environment, "XDG_DATA_HOME", ".local/share/");
    const std::string config = UserFolder(environment, "XDG_CONFIG_HOME", ".config/");
    if (data.empty() || config.empty())
        return places; // no home to keep files in: beside the program is all there is
    places.baselineFolder = data + "varnhold/default/";
    places.drivesFolder = config + "varnhold/drives/";
    if (IsPortable(places.programFolder))
        places.sharedDrivesFolder = places.programFolder + "drives/";
#endif
    places.helpFile = InstalledHelpFile(places.programFolder);
    places.portable = false;
    return places;
}

} // namespace platform
