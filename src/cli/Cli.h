#pragma once
// varnhold-cli: the window's job without a window, on the same drives, baselines and files.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/Places.h"
#include "platform/Platform.h"

namespace platform {
class FolderSource;
}

namespace cli {

// kGrown: the total grew by more than --fail-if-grown allows. kInterrupted: Ctrl+C stopped a walk
// (the program then ends by the signal itself, as the shell expects).
enum ExitCode {
    kSuccess = 0,
    kFailure = 1,
    kUsage = 2,
    kIncomplete = 3,
    kGrown = 4,
    kInterrupted = 130
};

// What the companion works on, handed in, so that a test can stand in for any of it.
struct Context {
    platform::Places places;
    std::shared_ptr<const platform::Drives> drives;
    const platform::FolderSource* folders = nullptr; // null: the file system
    // Where a walk shows how far it has come: stderr when that is a terminal, else nowhere.
    std::FILE* progress = nullptr;

    // The machine's drives and this copy's places, as the program itself runs.
    static Context System();
};

// Runs the command line `args` (without the program name), writing rows to `out` and messages
// to `err`. Returns the exit status.
int Run(const std::vector<std::string>& args, const Context& context, std::FILE* out,
        std::FILE* err);

} // namespace cli
