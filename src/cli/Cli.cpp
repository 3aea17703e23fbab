#include "cli/Cli.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "database/TDataBase.h"
#include "platform/Platform.h"
#include "report/Report.h"
#include "util/TCFile.h"

namespace cli {

namespace {
constexpr const char* kUsageText =
    "usage: varnhold-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "  drives                       present drives: letter, tab, root folder\n"
    "  scan DRIVE [-o FILE]         walk the drive; write its database to FILE (or stdout)\n"
    "  diff BASELINE CURRENT        the report rows comparing two database files\n"
    "  check DRIVE                  walk the drive; its changes since its baseline\n"
    "  save-default DRIVE [FILE]    make FILE (or a fresh walk) the drive's baseline\n"
    "  --help                       this text\n"
    "  --version                    the program's version\n"
    "\n"
    "DRIVE is a letter, with or without a colon (c or c:).\n"
    "Drive c is the root folder /; links in the folder drives/ beside the program\n"
    "(drives/d -> /mnt/data) add drives or move c. Baselines live in default/ beside it.\n";

// A failure of the command itself, shown as one line and exit status 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A command line that makes no sense, answered with the usage and exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Output {
public:
    explicit Output(std::FILE* stream) : stream_(stream) {}
    void Write(std::string_view text) {
        if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size())
            Fail();
    }
    void Finish() {
        if (std::fflush(stream_) != 0 || std::ferror(stream_))
            Fail();
    }

private:
    [[noreturn]] void Fail() {
        throw Failure(platform::FileFailure("write", "standard output", errno));
    }
    std::FILE* stream_;
};

char DriveLetter(const std::string& text) {
    const bool withColon = text.size() == 2 && text[1] == ':';
    if (text.size() == 1 || withColon) {
        const char letter = static_cast<char>(text[0] | 0x20); // A-Z to a-z
        if (letter >= 'a' && letter <= 'z')
            return letter;
    }
    throw UsageError("not a drive: " + text);
}

std::string RootOf(char letter) {
    return std::string(1, letter) + ":";
}

std::unique_ptr<TDataBase> ScanDrive(char letter) {
    if (!platform::DriveRoot(platform::ProgramFolder(), letter))
        throw Failure(std::string("drive ") + letter + " is not present");
    return TDataBase::CreateScan(RootOf(letter));
}

// Unlike a baseline, a file named on the command line must be there: a typing error should not
// pass for an empty database.
std::unique_ptr<TDataBase> LoadNamedFile(const std::string& name) {
    const std::string path = platform::AbsolutePath(name);
    const platform::FileInfo info = platform::Probe(path);
    if (info.kind != platform::EntryKind::File)
        throw Failure(platform::FileFailure(
            "read", path, info.kind == platform::EntryKind::Folder ? EISDIR : ENOENT));
    return TDataBase::CreateLoad(path);
}

void WriteRows(Output& out, const std::vector<report::Row>& rows) {
    std::string text;
    for (const report::Row& row : rows) {
        text += row.caption;
        if (row.change)
            text.append("\t").append(report::ChangeText(*row.change));
        text += '\n';
    }
    out.Write(text);
}

void Expect(const std::vector<std::string>& args, std::size_t least, std::size_t most) {
    if (args.size() < least + 1)
        throw UsageError(args[0] + ": missing argument");
    if (args.size() > most + 1)
        throw UsageError(args[0] + ": too many arguments");
}

void Drives(Output& out) {
    for (char letter : TCFile::GetDrives()) {
        const auto root = platform::DriveRoot(platform::ProgramFolder(), letter);
        std::error_code error;
        const auto real = std::filesystem::canonical(root.value_or(""), error);
        out.Write(std::string(1, letter) + "\t" + (error ? *root : real.string()) + "\n");
    }
}

void Scan(const std::vector<std::string>& args, Output& out) {
    Expect(args, 1, 3);
    const char letter = DriveLetter(args[1]);
    std::optional<std::string> file;
    if (args.size() == 4 && args[2] == "-o")
        file = platform::AbsolutePath(args[3]);
    else if (args.size() != 2)
        throw UsageError("scan: expected DRIVE [-o FILE]");
    const auto base = ScanDrive(letter);
    if (file)
        base->SaveToFile(*file);
    else
        base->WriteText([&out](std::string_view text) { out.Write(text); });
}

void Diff(const std::vector<std::string>& args, Output& out) {
    Expect(args, 2, 2);
    const auto baseline = LoadNamedFile(args[1]);
    const auto current = LoadNamedFile(args[2]);
    WriteRows(out, report::CompareBases(*baseline, *current));
}

void Check(const std::vector<std::string>& args, Output& out, std::FILE* err) {
    Expect(args, 1, 1);
    const char letter = DriveLetter(args[1]);
    const auto current = ScanDrive(letter);
    const std::string baselinePath = TDataBase::BaselinePath(letter);
    const auto baseline = TDataBase::CreateLoad(baselinePath);
    if (platform::Probe(baselinePath).kind != platform::EntryKind::File)
        std::fprintf(err,
                     "varnhold-cli: drive %c has no baseline yet; save one with: "
                     "varnhold-cli save-default %c\n",
                     letter, letter);
    WriteRows(out, report::CompareBases(*baseline, *current));
}

void SaveDefault(const std::vector<std::string>& args, Output& out) {
    Expect(args, 1, 2);
    const char letter = DriveLetter(args[1]);
    const auto base = args.size() == 3 ? LoadNamedFile(args[2]) : ScanDrive(letter);
    const std::string target = TDataBase::BaselinePath(letter);
    base->SaveToFile(target);
    out.Write("baseline of drive " + std::string(1, letter) + " saved to " + target + " (" +
              std::to_string(base->size()) + " folders)\n");
}

void Dispatch(const std::vector<std::string>& args, Output& out, std::FILE* err) {
    const std::string& command = args[0];
    if (command == "--help" || command == "-h")
        out.Write(kUsageText);
    else if (command == "--version")
        out.Write("varnhold-cli " VARNHOLD_VERSION "\n");
    else if (command == "drives" && args.size() == 1)
        Drives(out);
    else if (command == "scan")
        Scan(args, out);
    else if (command == "diff")
        Diff(args, out);
    else if (command == "check")
        Check(args, out, err);
    else if (command == "save-default")
        SaveDefault(args, out);
    else
        throw UsageError("unknown command: " + command);
}
} // namespace

int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    try {
        if (args.empty())
            throw UsageError("no command given");
        Output output(out);
        Dispatch(args, output, err);
        output.Finish();
        return kSuccess;
    } catch (const UsageError& error) {
        std::fprintf(err, "varnhold-cli: %s\n%s", error.what(), kUsageText);
        return kUsage;
    } catch (const std::exception& error) {
        std::fprintf(err, "varnhold-cli: %s\n", error.what());
        return kFailure;
    }
}

} // namespace cli
