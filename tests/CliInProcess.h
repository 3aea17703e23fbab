#pragma once
// The companion run inside the test's own process, with the stand-ins of `context`.

#include <cstdio>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cli/Cli.h"

namespace testsupport {

// The exit status and what the command wrote to stdout and stderr.
[[nodiscard]] inline ProcessResult RunInProcess(const std::vector<std::string>& args,
                                                const cli::Context& context) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = cli::Run(args, context, out, err);
    std::string written = TextOf(out);
    return {status, std::move(written), TextOf(err)};
}

} // namespace testsupport
