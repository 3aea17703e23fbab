#include "platform/MountTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <set>

namespace platform {

namespace {

// The table writes a space, a tab, a line end and a backslash in a path as \040, \011, \012 and
// \134.
std::string Unescaped(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](std::size_t at) {
            return field[at] >= '0' && field[at] <= '7';
        };
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) &&
            octal(i + 3)) {
            text.push_back(static_cast<char>(((field[i + 1] - '0') << 6) |
                                             ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            text.push_back(field[i]);
        }
    }
    return text;
}

// The pieces of `text` between the separators, empty ones left out.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(separator, at), text.size());
        if (end > at)
            pieces.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return pieces;
}

std::optional<std::uint64_t> Number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<MountEntry> ParseLine(std::string_view line) {
    const std::vector<std::string_view> fields = Split(line, ' ');
    // id, parent, device, root, mount point, options, optional fields..., "-", type, source,
    // super options.
    const auto dash = std::find(fields.begin() + std::min<std::ptrdiff_t>(std::ssize(fields), 6),
                                fields.end(), std::string_view("-"));
    if (fields.size() < 7 || dash == fields.end() || fields.end() - dash < 4)
        return std::nullopt;
    const std::optional<std::uint64_t> id = Number(fields[0]);
    const std::optional<std::uint64_t> parent = Number(fields[1]);
    if (!id || !parent)
        return std::nullopt;
    MountEntry entry;
    entry.id = *id;
    entry.parentId = *parent;
    entry.device = fields[2];
    entry.root = Unescaped(fields[3]);
    entry.mountPoint = Unescaped(fields[4]);
    entry.type = dash[1];
    entry.superOptions = dash[3];
    return entry;
}

// The names of a path, "/" having none.
std::vector<std::string> Names(std::string_view path) {
    const std::vector<std::string_view> names = Split(path, '/');
    return {names.begin(), names.end()};
}

bool StartsWith(const std::vector<std::string>& names, const std::vector<std::string>& prefix) {
    return prefix.size() <= names.size() && std::equal(prefix.begin(), prefix.end(), names.begin());
}

std::string SuperOption(std::string_view options, std::string_view key) {
    for (const std::string_view option : Split(options, ',')) {
        if (option.size() > key.size() && option.starts_with(key) && option[key.size()] == '=')
            return std::string(option.substr(key.size() + 1));
    }
    return {};
}

// A btrfs sub-volume mounted by itself is a whole file system to the user (/home on its own
// sub-volume); any other folder of a file system mounted elsewhere is a bind mount.
bool MountsWholeFileSystem(const MountEntry& entry) {
    return entry.root == "/" ||
           (entry.type == "btrfs" && SuperOption(entry.superOptions, "subvol") == entry.root);
}

// Mounts of the same file system share this; sub-volumes of btrfs are told apart.
std::string FileSystemIdentity(const MountEntry& entry) {
    return entry.type == "btrfs" ? entry.device + entry.root : entry.device;
}

struct Mount {
    const MountEntry* entry;
    std::vector<std::string> names; // of its mount point
};

// The mounts that can be seen: the last one at each mount point, and only when it sits on the
// mount that can be seen at the nearest mount point above it (a mount covered by a later mount
// above it is out of sight).
std::vector<Mount> VisibleMounts(const std::vector<MountEntry>& table) {
    std::map<std::vector<std::string>, const MountEntry*> top;
    for (const MountEntry& entry : table)
        top[Names(entry.mountPoint)] = &entry;
    std::vector<Mount> visible;
    for (const auto& [names, entry] : top) {
        bool seen = true;
        for (std::size_t length = names.size(); length-- > 0;) {
            const auto above = top.find(std::vector<std::string>(
                names.begin(), names.begin() + static_cast<std::ptrdiff_t>(length)));
            if (above != top.end()) {
                seen = above->second->id == entry->parentId;
                break;
            }
        }
        if (seen)
            visible.push_back({entry, names});
    }
    return visible; // ordered by mount point, every mount point after those above it
}

} // namespace

bool IsDiskFileSystemType(std::string_view type) {
    static constexpr std::array<std::string_view, 18> kDisk{
        "ext2",  "ext3", "ext4",  "btrfs",   "xfs", "f2fs",    "jfs",      "vfat",     "msdos",
        "exfat", "ntfs", "ntfs3", "fuseblk", "zfs", "hfsplus", "reiserfs", "bcachefs", "nilfs2"};
    return std::find(kDisk.begin(), kDisk.end(), type) != kDisk.end();
}

std::vector<MountEntry> ParseMountTable(std::string_view text) {
    std::vector<MountEntry> table;
    for (const std::string_view line : Split(text, '\n')) {
        if (std::optional<MountEntry> entry = ParseLine(line))
            table.push_back(std::move(*entry));
    }
    return table;
}

const MountPlan::Folder* MountPlan::Folder::Find(std::string_view name) const {
    const auto found = below.find(name);
    return found == below.end() ? nullptr : &found->second;
}

MountPlan::MountPlan(const std::vector<MountEntry>& table, std::string_view rootPath) {
    const std::vector<std::string> root = Names(rootPath);
    const std::vector<Mount> visible = VisibleMounts(table);
    // The walk is in the file system that holds its root, whatever that is.
    std::set<std::string> walked;
    const Mount* holder = nullptr;
    for (const Mount& mount : visible) {
        if (StartsWith(root, mount.names))
            holder = &mount; // the deepest comes last
    }
    if (holder != nullptr)
        walked.insert(FileSystemIdentity(*holder->entry));

    // Mounts below the root, in the order they were made: of two mounts of one file system, the
    // first one is walked.
    std::vector<const Mount*> below;
    for (const Mount& mount : visible) {
        if (mount.names.size() > root.size() && StartsWith(mount.names, root))
            below.push_back(&mount);
    }
    std::stable_sort(below.begin(), below.end(),
                     // entries point into the table: their order is the order of the table
                     [](const Mount* a, const Mount* b) { return a->entry < b->entry; });
    std::map<const Mount*, Kind> kinds;
    for (const Mount* mount : below) {
        const MountEntry& entry = *mount->entry;
        const bool enter = IsDiskFileSystemType(entry.type) && MountsWholeFileSystem(entry) &&
                           walked.insert(FileSystemIdentity(entry)).second;
        kinds[mount] = enter ? Kind::Enter : Kind::Leave;
    }
    // Nothing below a mount point that is left alone is ever reached.
    for (const Mount& mount : visible) {
        const auto kind = kinds.find(&mount);
        if (kind == kinds.end())
            continue;
        Folder* folder = &root_;
        for (std::size_t i = root.size(); i < mount.names.size() && folder != nullptr; ++i) {
            if (folder->kind == Kind::Leave)
                folder = nullptr;
            else
                folder = &folder->below[mount.names[i]];
        }
        if (folder != nullptr)
            folder->kind = kind->second;
    }
}

} // namespace platform
