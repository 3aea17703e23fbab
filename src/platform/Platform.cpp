// The system-independent pieces of the platform layer.

#include "platform/Platform.h"

#include <utility>

namespace platform {

namespace {
// A function-local static, so the handler exists at first use whatever the order of static
// initialisation; it stays empty until SetMessageHandler.
std::function<void()>& MessageHandler() {
    static std::function<void()> handler;
    return handler;
}
} // namespace

std::string FileFailure(std::string_view verb, std::string_view path, int error) {
    return FileFailure(verb, path, std::string_view(ErrorText(error)));
}

std::string FileFailure(std::string_view verb, std::string_view path, std::string_view reason) {
    std::string message = "cannot ";
    message.append(verb).append(" ").append(path).append(": ").append(reason);
    return message;
}

// Asks Root once for each letter; with only a and c present the mask is 0b101, that is 5.
std::uint32_t Drives::Mask() const {
    std::uint32_t mask = 0;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (Root(letter))
            mask |= 1u << (letter - 'a');
    }
    return mask;
}

std::optional<std::string> FixedDrives::Root(char letter) const {
    const auto found = roots_.find(letter);
    return found == roots_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

bool IsPathSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

std::string_view FolderPart(std::string_view path) {
    for (std::size_t i = path.size(); i-- > 0;) {
        if (IsPathSeparator(path[i]))
            return path.substr(0, i + 1);
    }
    return {};
}

// Trailing separators go, but never the last character, so "/" stays; a one-character folder or an
// existing one ends the recursion. "/x/y/" creates "/x" and then "/x/y". A missing name with no
// separator, such as "y", reaches an empty folder part and throws.
void CreateFolders(std::string_view folder) {
    while (folder.size() > 1 && IsPathSeparator(folder.back()))
        folder.remove_suffix(1);
    if (folder.empty())
        throw std::runtime_error("Unable to create directory");
    const std::string text(folder);
    if (folder.size() == 1 || FolderExists(text))
        return;
    CreateFolders(FolderPart(folder));
    CreateFolder(text);
}

void SetMessageHandler(std::function<void()> handler) {
    MessageHandler() = std::move(handler);
}

void ProcessMessages() {
    // Does nothing while no handler is installed.
    if (const auto& handler = MessageHandler())
        handler();
}

} // namespace platform
