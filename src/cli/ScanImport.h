#pragma once
// Scans made by other disk-usage tools, read as bases of a drive so that the history can take
// them in: ncdu's and gdu's JSON exports, and the output of du -b, du -B1 and du -S with either.
// The kind of a file is told by its content alone; a file of no such kind is left to the reader
// of database files.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "database/Walk.h"

class TDataBase;

namespace cli {

// A scan that cannot be read: the message names the file, where in it (line or byte) and why.
class ScanFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The drive a scan is read into: its letter, its root folder on this system, and how its walk
// stores names. A scan must be of that root folder.
struct ScanTarget {
    char letter = 'c';
    std::string hostRoot;
    database::NameCase nameCase = database::NameCase::AsTheyAre;
};

// A scan read as a base: each folder with the bytes of the files directly in it, in post-order
// (as a walk hands them on), in the counts the scan holds.
struct ReadScanResult {
    std::unique_ptr<TDataBase> base;
    std::int64_t moment = 0; // seconds since 1970 UTC
    std::string kind;        // "ncdu 1.18 export", "du -b output", ... for the user
};

// Reads `file` as a scan of another tool into drive `target`. Its moment is `at` when given, else
// the one the scan records (an export's timestamp), else the file's modification time. None when
// the file is of no such kind (a database file, say). Throws ScanFormatError when it is of such
// a kind but damaged, cut short, or of another folder than the drive's root; platform::FileError
// when it cannot be read.
[[nodiscard]] std::optional<ReadScanResult> ReadForeignScan(const std::string& file,
                                                            const ScanTarget& target,
                                                            const std::optional<std::int64_t>& at);

} // namespace cli
