#pragma once
// Where this copy of the program keeps its files. A portable copy (a build tree, an unpacked
// archive) keeps everything beside the program, so it can be moved or deleted whole; an
// installed copy cannot write beside its program and keeps each user's files in that user's
// folders.

#include <functional>
#include <string>

namespace platform {

struct Places {
    std::string programFolder;  // the running program's folder, ending in a separator
    std::string baselineFolder; // holds each drive's baseline <letter>.vnh, ending in a separator
    std::string drivesFolder;   // holds the drive links (Linux), ending in a separator
    std::string helpFile; // the user's help text
    bool portable = true;
    // The drive links an administrator set up beside a portable copy that this user cannot
    // write: read after the user's own, so that the copy's drives stay present. Empty for none.
    std::string sharedDrivesFolder;

    // The file of drive `letter`'s baseline.
    [[nodiscard]] std::string BaselinePath(char letter) const;
    // The file of the patterns of the folders a walk of drive `letter` leaves out, beside its
    // baseline: <letter>.ignore.
    [[nodiscard]] std::string IgnorePath(char letter) const;
    // The folder of drive `letter`'s history, ending in a separator: history/<letter>/ beside
    // the baselines' folder (portable: beside the program; installed: in the user's data).
    [[nodiscard]] std::string HistoryFolder(char letter) const;
    // The folder holding every drive's history folder, ending in a separator.
    [[nodiscard]] std::string HistoryRoot() const;
};

// Reads one variable of the environment; empty when it is not set.
using Environment = std::function<std::string(const char* name)>;
[[nodiscard]] std::string SystemEnvironment(const char* name);

#ifndef _WIN32
// The effective user's home folder as the user database gives it; empty when it gives none.
// A service started without HOME (a systemd unit without User=, a monitoring system's checks)
// still belongs to a user whose folders hold its baselines.
[[nodiscard]] std::string AccountHome();
#endif

// Everything beside `programFolder` (ending in a separator).
[[nodiscard]] Places PortablePlaces(const std::string& programFolder);

// Tells whether this user may create files in `folder`.
using FolderWritable = std::function<bool(const std::string& folder)>;
[[nodiscard]] bool SystemFolderWritable(const std::string& folder);

// The one rule both programs follow: a copy whose program folder holds a `default` or `drives`
// folder or a file named `portable` is portable; any other copy is installed and keeps its files
// per user (Linux: $XDG_DATA_HOME/varnhold/default/ and $XDG_CONFIG_HOME/varnhold/drives/, by
// default below $HOME, or below the user database's home folder when HOME is unset or empty;
// Windows: %LOCALAPPDATA%\Varnhold\default\). A portable copy whose baselines could not be
// written beside it (unpacked where only an administrator may write) keeps them per user too.
[[nodiscard]] Places LocatePlaces(const std::string& programFolder,
                                  const Environment& environment = SystemEnvironment,
                                  const FolderWritable& writable = SystemFolderWritable);

} // namespace platform
