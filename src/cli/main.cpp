#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/win32/Wide.h"
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "cli/Cli.h"

namespace {
int RunCompanion(const std::vector<std::string>& args) {
    cli::Context context = cli::Context::System();
    // Progress is for a person watching a terminal, never for a log file or a pipe.
    if (isatty(fileno(stderr)))
        context.progress = stderr;
    return cli::Run(args, context, stdout, stderr);
}
} // namespace

#ifdef _WIN32
// The arguments come as UTF-16, so a file name outside the ANSI code page arrives whole; the
// program works in UTF-8. Output is written byte for byte (the database text has its own CR LF
// line ends) and a console shows it as UTF-8.
int wmain(int argc, wchar_t** argv) {
    std::setlocale(LC_ALL, "");
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    ::SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(platform::win32::Narrow(argv[i]));
    return RunCompanion(args);
}
#else
int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const int status = RunCompanion(std::vector<std::string>(argv + 1, argv + argc));
    // Stopped by Ctrl+C: end by the signal, so that a calling script stops too.
    if (status == cli::kInterrupted) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
    return status;
}
#endif
