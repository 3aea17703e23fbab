#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/Places.h"

namespace platform {

std::string AccountHome() {
    // The size the system suggests for the record's strings; a larger one when they do not fit.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> strings(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
    for (;;) {
        passwd record{};
        passwd* found = nullptr;
        const int error =
            ::getpwuid_r(::geteuid(), &record, strings.data(), strings.size(), &found);
        if (error == ERANGE && strings.size() < (std::size_t{1} << 20)) {
            strings.resize(strings.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_dir == nullptr)
            return {};
        return found->pw_dir;
    }
}

} // namespace platform
