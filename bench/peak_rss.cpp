// peak-rss: runs a command and reports the peak resident memory of its process, as the kernel
// counts it (ru_maxrss), on standard error as "peak-rss: <KiB> KiB <command>". The command's
// own output and exit status pass through unchanged, so it can wrap any program.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: peak-rss COMMAND [ARGUMENTS]\n", stderr);
        return 2;
    }
    pid_t child = 0;
    const int error = ::posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ);
    if (error != 0) {
        std::fprintf(stderr, "peak-rss: cannot run %s: %s\n", argv[1], std::strerror(error));
        return 127;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) < 0) {
        std::perror("peak-rss: wait4");
        return 1;
    }
    std::fprintf(stderr, "peak-rss: %ld KiB %s\n", usage.ru_maxrss, argv[1]);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
