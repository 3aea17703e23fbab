// The system-independent pieces of the platform layer.

#include "platform/Platform.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/Internal.h"

namespace platform {

namespace {
std::function<void()>& MessageHandler() {
    static std::function<void()> handler;
    return handler;
}

struct Faults {
    // Set while any fault is installed, so that the walk's threads pass by without the lock.
    std::atomic<bool> any{false};
    std::mutex mutex;
    std::function<int(std::string_view)> openFolder;
    std::function<int(std::uint64_t)> write;
    std::string programFolder;
};
Faults& TestFaults() {
    static Faults faults;
    return faults;
}
} // namespace

std::string FileFailure(std::string_view verb, std::string_view path, int error) {
    std::string message = "cannot ";
    message.append(verb).append(" ").append(path).append(": ");
    message.append(std::strerror(error));
    return message;
}

std::string_view FolderOfPath(std::string_view path) {
    std::size_t end = path.size();
    while (end > 0 && !IsFolderSeparator(path[end - 1]))
        --end;
    return path.substr(0, end);
}

const std::string& ProgramFolder() {
    static const std::string system = internal::SystemProgramFolder();
    const std::string& override = TestFaults().programFolder;
    return override.empty() ? system : override;
}

void SetMessageHandler(std::function<void()> handler) {
    MessageHandler() = std::move(handler);
}

void ProcessMessages() {
    if (const auto& handler = MessageHandler())
        handler();
}

namespace testing {
void SetProgramFolder(std::string folder) {
    TestFaults().programFolder = std::move(folder);
}

void SetOpenFolderFault(std::function<int(std::string_view)> fault) {
    std::lock_guard lock(TestFaults().mutex);
    TestFaults().openFolder = std::move(fault);
    TestFaults().any = TestFaults().openFolder || TestFaults().write;
}

void SetWriteFault(std::function<int(std::uint64_t)> fault) {
    std::lock_guard lock(TestFaults().mutex);
    TestFaults().write = std::move(fault);
    TestFaults().any = TestFaults().openFolder || TestFaults().write;
}
} // namespace testing

namespace internal {
int OpenFolderFault(std::string_view name) {
    Faults& faults = TestFaults();
    if (!faults.any)
        return 0;
    std::lock_guard lock(faults.mutex);
    return faults.openFolder ? faults.openFolder(name) : 0;
}

int WriteFault(std::uint64_t written) {
    Faults& faults = TestFaults();
    if (!faults.any)
        return 0;
    std::lock_guard lock(faults.mutex);
    return faults.write ? faults.write(written) : 0;
}
} // namespace internal

} // namespace platform
