#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/Places.h"
#include "platform/Platform.h"

namespace platform {

namespace {
// One field of the user database's record of `id`; empty where it has none.
template <class Field> std::string AccountField(uid_t id, Field field) {
    // The size the system suggests for the record's strings; a larger one when they do not fit.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> strings(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
    for (;;) {
        passwd record{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(id, &record, strings.data(), strings.size(), &found);
        if (error == ERANGE && strings.size() < (std::size_t{1} << 20)) {
            strings.resize(strings.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || field(*found) == nullptr)
            return {};
        return field(*found);
    }
}
} // namespace

std::string AccountHome() {
    return AccountField(::geteuid(), [](const passwd& record) { return record.pw_dir; });
}

std::string AccountName(std::uint32_t owner) {
    return AccountField(static_cast<uid_t>(owner),
                        [](const passwd& record) { return record.pw_name; });
}

} // namespace platform
