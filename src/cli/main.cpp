#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Cli.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/win32/Wide.h"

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
    return cli::Run(args, cli::Context::System(), stdout, stderr);
}
#else
int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const std::vector<std::string> args(argv + 1, argv + argc);
    return cli::Run(args, cli::Context::System(), stdout, stderr);
}
#endif
