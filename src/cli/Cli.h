#pragma once
// varnhold-cli: the window's job without a window, on the same drives, baselines and files.

#include <cstdio>
#include <string>
#include <vector>

namespace cli {

enum ExitCode { kSuccess = 0, kFailure = 1, kUsage = 2 };

// Runs the command line `args` (without the program name), writing rows to `out` and messages
// to `err`. Returns the exit status.
int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

} // namespace cli
