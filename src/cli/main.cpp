#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "cli/Cli.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const std::vector<std::string> args(argv + 1, argv + argc);
    cli::Context context = cli::Context::System();
    // Progress is for a person watching a terminal, never for a log file or a pipe.
    if (isatty(fileno(stderr)))
        context.progress = stderr;
    const int status = cli::Run(args, context, stdout, stderr);
    // Stopped by Ctrl+C: end by the signal, so that a calling script stops too.
    if (status == cli::kInterrupted) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
    return status;
}
