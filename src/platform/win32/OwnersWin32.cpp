// Owners on Windows: a security identifier, numbered for this process the first time a walk
// meets it, so that the walk keeps a small number per file as it does with a uid on Linux.

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Folder.h"
#include "platform/Platform.h"
#include "platform/win32/Wide.h"

namespace platform {

namespace {

using SidBytes = std::vector<BYTE>;

// Every owner met so far; the walk's threads number them at once.
class OwnerNumbers {
public:
    std::uint32_t NumberOf(PSID sid) {
        const auto* bytes = static_cast<const BYTE*>(sid);
        SidBytes key(bytes, bytes + ::GetLengthSid(sid));
        const std::lock_guard lock(mutex_);
        const auto [found, added] =
            numbers_.try_emplace(key, static_cast<std::uint32_t>(sids_.size()));
        if (added)
            sids_.push_back(std::move(key));
        return found->second;
    }
    [[nodiscard]] std::optional<SidBytes> SidOf(std::uint32_t number) {
        const std::lock_guard lock(mutex_);
        if (number >= sids_.size())
            return std::nullopt;
        return sids_[number];
    }

private:
    std::mutex mutex_;
    std::map<SidBytes, std::uint32_t> numbers_;
    std::vector<SidBytes> sids_;
};

OwnerNumbers& Owners() {
    static OwnerNumbers owners;
    return owners;
}

// The account's name as DOMAIN\name (the name alone without a domain), or none where the system
// knows no account of it.
std::optional<std::string> LookedUpName(PSID sid) {
    DWORD nameLength = 0, domainLength = 0;
    SID_NAME_USE use{};
    ::LookupAccountSidW(nullptr, sid, nullptr, &nameLength, nullptr, &domainLength, &use);
    if (nameLength == 0)
        return std::nullopt;
    std::wstring name(nameLength, L'\0'), domain(domainLength, L'\0');
    if (!::LookupAccountSidW(nullptr, sid, name.data(), &nameLength, domain.data(), &domainLength,
                             &use))
        return std::nullopt;
    name.resize(nameLength);
    domain.resize(domainLength);
    return win32::Narrow(domain.empty() ? name : domain + L"\\" + name);
}

// The identifier's text, S-1-5-21-..., for an account this machine cannot name (one of another
// domain, or deleted).
std::string SidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text))
        return {};
    const std::unique_ptr<wchar_t, decltype(&::LocalFree)> owned(text, &::LocalFree);
    return win32::Narrow(text);
}

} // namespace

std::uint32_t win32::OwnerOfHandle(HANDLE file) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return FolderEntry::kUnknownOwner;
    const std::unique_ptr<void, decltype(&::LocalFree)> owned(descriptor, &::LocalFree);
    if (owner == nullptr || !::IsValidSid(owner))
        return FolderEntry::kUnknownOwner;
    return Owners().NumberOf(owner);
}

std::string AccountName(std::uint32_t owner) {
    std::optional<SidBytes> sid = Owners().SidOf(owner);
    if (!sid)
        return {};
    if (std::optional<std::string> name = LookedUpName(sid->data()))
        return *name;
    return SidText(sid->data());
}

} // namespace platform
