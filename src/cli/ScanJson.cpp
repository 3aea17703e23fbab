// ncdu's and gdu's JSON exports: [1, MINOR, {metadata}, [ROOT-INFO, ITEM...]], where a folder
// is an array whose first element is its own info object and whose other elements are its
// items, a file an object. The export is read as a stream of parser events, so memory holds
// the open folders only, whatever the size of the drive.

#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "cli/ScanSource.h"
#include "database/TDataBase.h"
#include "util/ByteCounts.h"

namespace cli::scan {

namespace {
using Json = nlohmann::json;

// The one file with several names, as an export tells it: counted on the disk once per scan.
struct LinkedFile {
    std::uint64_t device;
    std::uint64_t inode;
    bool operator==(const LinkedFile&) const = default;
};
struct LinkedFileHash {
    std::size_t operator()(const LinkedFile& file) const {
        return std::hash<std::uint64_t>()(file.inode * 31 + file.device);
    }
};
struct PendingLink {
    LinkedFile file;
    util::WideCount disk;
};

// The fields of one info or file object that the count needs.
struct Item {
    std::string name;
    bool named = false;
    util::WideCount length = 0;
    util::WideCount disk = 0;
    std::optional<std::uint64_t> device;
    std::optional<std::uint64_t> inode;
    bool linked = false;     // "hlnkc": one of several names
    bool unreadable = false; // "read_error"
    std::string excluded;    // why the scan left it out: "pattern", "otherfs", ...
};

// A folder being read: the bytes of its files so far, and its files with other names, which
// count on the disk only at the first folder that ends holding one of them, as a walk counts them.
struct Folder {
    std::size_t pathLength = 0; // of its parent's path
    std::uint64_t device = 0;
    util::WideCount length = 0;
    util::WideCount disk = 0;
    std::vector<PendingLink> links;
};

enum class Context { Top, Metadata, Folder, Item, Skipped };

class ExportReader {
public:
    ExportReader(ByteSource& source, const ScanTarget& target, const Moments& moments)
        : source_(source), target_(target), moments_(moments) {}

    // The parser's events. Each returns true to go on; a damaged export throws.
    bool null() { return Value("null"); }
    bool boolean(bool value) {
        if (Field() && key_ == "hlnkc")
            item_.linked = value;
        else if (Field() && key_ == "read_error")
            item_.unreadable = value;
        return Value("true or false");
    }
    bool number_integer(std::int64_t value) {
        if (value < 0 && Field() && IsCount(key_))
            Fail("\"" + key_ + "\" is negative");
        return number_unsigned(static_cast<std::uint64_t>(value));
    }
    bool number_unsigned(std::uint64_t value);
    bool number_float(double, const std::string&) {
        if (Field() && IsCount(key_))
            Fail("\"" + key_ + "\" is not a whole number");
        return Value("a number");
    }
    bool string(std::string& value);
    bool binary(Json::binary_t&) { return Value("binary data"); }
    bool start_object(std::size_t);
    bool key(std::string& name) {
        key_ = std::move(name);
        return true;
    }
    bool end_object();
    bool start_array(std::size_t);
    bool end_array();
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) {
        // The parser's own text, without its "[json.exception.parse_error.101] " tag.
        const std::string text = e.what();
        const std::size_t tag = text.find("] ");
        throw Damaged(source_.File(), "byte " + std::to_string(position),
                      "not a complete JSON export: " +
                          (tag == std::string::npos ? text : text.substr(tag + 2)));
    }

    [[nodiscard]] ReadScanResult Finish();

private:
    static bool IsCount(const std::string& key) { return key == "asize" || key == "dsize"; }
    // ncdu's marks of a folder left out for its file system (-x, --exclude-kernfs, firmlinks);
    // a pattern may leave out a file as well as a folder.
    static bool IsMountPoint(const std::string& excluded) {
        return excluded == "otherfs" || excluded == "kernfs" || excluded == "frmlnk";
    }
    // Whether the value at hand belongs to a file or info object (not nested deeper).
    [[nodiscard]] bool Field() const {
        return !contexts_.empty() && contexts_.back() == Context::Item;
    }
    bool Value(std::string_view what);
    [[noreturn]] void Fail(std::string_view why) const {
        throw Damaged(source_.File(), "byte " + std::to_string(source_.Consumed()), why);
    }
    void TopElement(Context context);
    void OpenFolder();
    void EndInfo();
    void EndFile();
    void AddMountPoint();
    void CloseFolder();
    std::int64_t Fitting(util::WideCount count, std::string_view what) const;

    ByteSource& source_;
    const ScanTarget& target_;
    Moments moments_;
    std::vector<Context> contexts_;
    std::size_t topElements_ = 0; // of the outer array so far
    std::string key_;
    std::string program_;
    std::string version_;
    std::optional<std::int64_t> timestamp_;
    Item item_;
    bool itemIsInfo_ = false;
    std::vector<Folder> folders_;
    std::string path_;
    std::unordered_set<LinkedFile, LinkedFileHash> counted_;
    std::unique_ptr<TDataBase::Builder> builder_;
    std::int64_t moment_ = 0;
    bool treeRead_ = false;
};

bool ExportReader::Value(std::string_view what) {
    if (contexts_.empty() || contexts_.back() == Context::Folder)
        Fail("a folder holds " + std::string(what) + " where an object or array belongs");
    if (contexts_.back() == Context::Top) {
        if (what != "a number")
            Fail("the export does not begin with its version numbers");
        TopElement(Context::Top);
    }
    return true;
}

bool ExportReader::number_unsigned(std::uint64_t value) {
    if (!contexts_.empty() && contexts_.back() == Context::Top) {
        if (topElements_ == 0 && value != 1)
            Fail("major version " + std::to_string(value) + " is not 1, the one this reads");
        return Value("a number");
    }
    if (!contexts_.empty() && contexts_.back() == Context::Metadata && key_ == "timestamp")
        timestamp_ = value > std::uint64_t{std::numeric_limits<std::int64_t>::max()}
                         ? std::nullopt
                         : std::optional<std::int64_t>(static_cast<std::int64_t>(value));
    if (!Field())
        return Value("a number");
    if (key_ == "asize")
        item_.length = value;
    else if (key_ == "dsize")
        item_.disk = value;
    else if (key_ == "ino")
        item_.inode = value;
    else if (key_ == "dev")
        item_.device = value;
    return true;
}

bool ExportReader::string(std::string& value) {
    if (!contexts_.empty() && contexts_.back() == Context::Metadata) {
        if (key_ == "progname")
            program_ = value;
        else if (key_ == "progver")
            version_ = value;
    }
    if (Field() && key_ == "name") {
        item_.name = std::move(value);
        item_.named = true;
    } else if (Field() && key_ == "excluded") {
        item_.excluded = std::move(value);
    } else if (Field() && IsCount(key_)) {
        Fail("\"" + key_ + "\" is text, not a byte count");
    }
    return Value("text");
}

// The outer array's elements: the major and minor version, the metadata, the tree.
void ExportReader::TopElement(Context context) {
    static constexpr Context kExpected[] = {Context::Top, Context::Top, Context::Metadata,
                                            Context::Folder};
    const std::size_t index = topElements_++;
    if (index >= std::size(kExpected))
        Fail("more follows the tree of folders");
    if (kExpected[index] != context)
        Fail(index < 2    ? "the export does not begin with its version numbers"
             : index == 2 ? "the version numbers are not followed by the metadata object"
                          : "the metadata is not followed by the tree of folders");
}

bool ExportReader::start_object(std::size_t) {
    if (contexts_.empty())
        Fail("an object where the export's outer array belongs");
    switch (contexts_.back()) {
    case Context::Top:
        TopElement(Context::Metadata);
        contexts_.push_back(Context::Metadata);
        return true;
    case Context::Folder:
        item_ = Item{};
        itemIsInfo_ = !folders_.empty() && folders_.back().pathLength == std::string::npos;
        contexts_.push_back(Context::Item);
        return true;
    default:
        contexts_.push_back(Context::Skipped);
        return true;
    }
}

bool ExportReader::end_object() {
    const Context context = contexts_.back();
    contexts_.pop_back();
    if (context != Context::Item)
        return true;
    if (itemIsInfo_)
        EndInfo();
    else
        EndFile();
    return true;
}

bool ExportReader::start_array(std::size_t) {
    if (contexts_.empty()) {
        contexts_.push_back(Context::Top);
        return true;
    }
    switch (contexts_.back()) {
    case Context::Top:
        TopElement(Context::Folder);
        OpenFolder();
        return true;
    case Context::Folder:
        if (folders_.back().pathLength == std::string::npos)
            Fail("a folder's array does not begin with the folder's own object");
        OpenFolder();
        return true;
    default:
        contexts_.push_back(Context::Skipped);
        return true;
    }
}

bool ExportReader::end_array() {
    const Context context = contexts_.back();
    contexts_.pop_back();
    if (context == Context::Folder)
        CloseFolder();
    else if (context == Context::Top && !treeRead_)
        Fail("the export ends before its tree of folders");
    return true;
}

// A folder's array begins; its path is known once its info object has been read.
void ExportReader::OpenFolder() {
    contexts_.push_back(Context::Folder);
    Folder folder;
    folder.pathLength = std::string::npos;
    folder.device = folders_.empty() ? 0 : folders_.back().device;
    folders_.push_back(std::move(folder));
}

void ExportReader::EndInfo() {
    if (!item_.named || item_.name.empty())
        Fail("a folder without a name");
    Folder& folder = folders_.back();
    folder.pathLength = path_.size();
    if (item_.device)
        folder.device = *item_.device;
    if (folders_.size() == 1) {
        if (program_.empty())
            Fail("the metadata names no program (\"progname\")");
        CheckRoot(source_.File(), item_.name, target_);
        // A walk whose root cannot be read fails; it is no drive of nothing.
        if (item_.unreadable)
            Fail("the scan could not read its root folder, " + item_.name);
        moment_ = moments_.at ? *moments_.at : timestamp_ ? *timestamp_ : moments_.fallback;
        builder_ = std::make_unique<TDataBase::Builder>(TimeTextOf(moment_), true);
        path_ = RootPath(target_);
    } else {
        if (item_.name == "." || item_.name == ".." || item_.name.find('/') != std::string::npos)
            Fail("\"" + item_.name + "\" is no folder name");
        path_.push_back('\\');
        database::StoredNameInto(path_, item_.name, target_.nameCase);
    }
    // The folder's own room counts on the disk, as in a walk; its entry's length does not.
    folder.disk += item_.disk;
}

void ExportReader::EndFile() {
    if (IsMountPoint(item_.excluded))
        return AddMountPoint();
    Folder& folder = folders_.back();
    folder.length += item_.length;
    // ncdu marks every name of a file with several names and gives its inode; gdu marks the
    // names after the first, whose room it has counted already.
    if (item_.linked && program_ == "gdu")
        return;
    if (item_.linked && item_.inode)
        folder.links.push_back({{item_.device.value_or(folder.device), *item_.inode}, item_.disk});
    else
        folder.disk += item_.disk;
}

// A folder where another file system is mounted, left out by the scan: a walk gives it its entry
// with nothing in it, and so does the import.
void ExportReader::AddMountPoint() {
    const std::size_t length = path_.size();
    path_.push_back('\\');
    database::StoredNameInto(path_, item_.name, target_.nameCase);
    builder_->Add(path_, 0, 0);
    path_.resize(length);
}

void ExportReader::CloseFolder() {
    Folder& folder = folders_.back();
    if (folder.pathLength == std::string::npos)
        Fail("a folder's array holds no object of its own");
    for (const PendingLink& link : folder.links)
        if (counted_.insert(link.file).second)
            folder.disk += link.disk;
    builder_->Add(path_, Fitting(folder.length, "the lengths of its files"),
                  Fitting(folder.disk, "the room of its files"));
    path_.resize(folder.pathLength);
    folders_.pop_back();
    if (folders_.empty())
        treeRead_ = true;
}

std::int64_t ExportReader::Fitting(util::WideCount count, std::string_view what) const {
    const std::optional<std::int64_t> fitting = util::Fitting(count);
    if (!fitting)
        Fail(std::string(what) + " in " + path_ + " add up beyond what a byte count holds");
    return *fitting;
}

ReadScanResult ExportReader::Finish() {
    if (!treeRead_)
        Fail("the export ends before its tree of folders");
    std::string kind = program_ + (version_.empty() ? "" : " " + version_) + " export";
    return {builder_->Finish(), moment_, std::move(kind)};
}
} // namespace

ReadScanResult ReadJsonExport(ByteSource& source, const ScanTarget& target,
                              const Moments& moments) {
    ExportReader reader(source, target, moments);
    Json::sax_parse(ByteIterator(source), ByteIterator(), &reader,
                    nlohmann::json::input_format_t::json, true);
    return reader.Finish();
}

} // namespace cli::scan
