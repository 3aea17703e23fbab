#pragma once
// The companion's history: every completed walk of a drive recorded as a snapshot, the commands
// that list, import, prune and export snapshots, and snapshot references DRIVE@WHEN wherever a
// database file is read.

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Cli.h"
#include "database/Measure.h"
#include "history/History.h"

class TDataBase;

// The lines of the companion's usage text for the history's commands.
#define VARNHOLD_HISTORY_USAGE                                                                     \
    "  history DRIVE [--json]       the drive's snapshots, oldest first: moment (UTC), folders,\n" \
    "                               bytes, change since the one before, free bytes (? unknown)\n"  \
    "  history DRIVE --by-owner [--json]\n"                                                        \
    "                               each owner's bytes of the drive in every snapshot that\n"      \
    "                               kept owners (walks do; imported files do not)\n"               \
    "  history import DRIVE [--at WHEN] FILE...\n"                                                 \
    "                               add database files, ncdu or gdu exports (-o FILE) or the\n"    \
    "                               output of du -b, du -B1 or du -S with either to the drive's\n" \
    "                               history, each at the moment --at gives (UTC), else of its\n"   \
    "                               time text or export time, else of the file; a scan must be\n"  \
    "                               of the drive's root folder\n"                                  \
    "  history prune DRIVE          keep every snapshot of 7 days, then the last of each day\n"    \
    "                               for 90 days, then the last of each week\n"                     \
    "  export DRIVE@WHEN [-o FILE]  write a snapshot as a database file (or to stdout)\n"          \
    "  --no-history                 (with scan, check, save-default) add no snapshot\n"

// What the usage text says of snapshot references.
#define VARNHOLD_SNAPSHOT_USAGE                                                                    \
    "A snapshot DRIVE@WHEN stands wherever a database file does (diff, save-default). WHEN is\n"   \
    "first, last, -N (the N-th before the last), a UTC date or date-time (2024-05-01,\n"           \
    "2024-05-01T13:45: the last at or before it), or an age 12h, 7d, 4w (the last at least\n"      \
    "that old).\n"

namespace cli {

struct CommandLine;

// Adds `base`, just walked on drive `letter`, to the drive's history. A failure is told on `err`
// and otherwise ignored: the walk's own result stands.
void RecordWalk(const Context& context, char letter, const TDataBase& base, std::FILE* err);

// The base `name` stands for: the snapshot of a reference DRIVE@WHEN, else the database file of
// that name (which must exist). Throws std::runtime_error for a reference that names no
// snapshot, listing those there are, and platform::FileError for a file that cannot be read.
// The history's damaged files are named on `err`.
[[nodiscard]] std::unique_ptr<TDataBase>
LoadBaseOrSnapshot(const Context& context, const std::string& name, std::FILE* err);

// The moment a database file's time text gives, read back only when the program would have
// written exactly that text for it in this locale: a text of another form is never misread.
[[nodiscard]] std::optional<std::time_t> MomentOfTimeText(const std::string& text);

// The drive's snapshots, every damaged file told on `err`.
[[nodiscard]] history::Listing ListSnapshots(const history::Store& store, std::FILE* err);

// Calls `read`, which reads the bodies of `listing`'s snapshots; a snapshot found damaged only
// then is set aside with what depends on it, told on `err`, and `read` is called again for the
// rest: one bad file must not hide the others. Throws std::runtime_error when none is left.
void ReadSettingDamagedAside(const history::Store& store, history::Listing& listing, char letter,
                             std::FILE* err, const std::function<void()>& read);

using Sink = std::function<void(std::string_view)>;
// history DRIVE [--by-owner] [--json] | history import DRIVE FILE... | history prune DRIVE
// Owners' bytes are in `measure`.
void RunHistory(const Context& context, const CommandLine& line, const Sink& out, std::FILE* err,
                database::Measure measure = database::Measure::Length);
// export DRIVE@WHEN [-o FILE]
void RunExport(const Context& context, const CommandLine& line, const Sink& out, std::FILE* err);

} // namespace cli
