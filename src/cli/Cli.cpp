#include "cli/Cli.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "database/TDataBase.h"
#include "platform/AtomicFileWriter.h"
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
#ifdef _WIN32
    "Drives are the machine's drive letters. Baselines live in default\\ beside the program\n"
    "when it is a portable copy, else in %LOCALAPPDATA%\\Varnhold\\default\\.\n"
#else
    "Drive c is the root folder /; links in the folder drives/ beside the program\n"
    "(drives/d -> /mnt/data) add drives or move c. Baselines live in default/ beside it.\n"
#endif
    "\n"
    "Exit status: 0 done; 1 failed; 2 usage error; 3 done, but some folders could not be\n"
    "read (each named on stderr; they count 0 bytes).\n";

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

// A folder name as this program writes it to a terminal or a pipe: a control byte would let
// a folder name forge report lines or terminal escapes, so it is written as '?'.
std::string Printable(std::string_view text) {
    std::string printable(text);
    for (char& c : printable) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127)
            c = '?';
    }
    return printable;
}

char DriveLetter(const std::string& text) {
    if (const std::optional<char> letter = TCFile::DriveLetterOf(text))
        return *letter;
    throw UsageError("not a drive: " + Printable(text));
}

void Expect(const std::vector<std::string>& args, std::size_t least, std::size_t most) {
    if (args.size() < least + 1)
        throw UsageError(args[0] + ": missing argument");
    if (args.size() > most + 1)
        throw UsageError(args[0] + ": too many arguments");
}

// The folders a walk could not read: named on stderr, at most kMostNamed of them.
constexpr std::size_t kMostNamed = 20;

class Command {
public:
    Command(const Context& context, Output& out, std::FILE* err)
        : context_(context), out_(out), err_(err) {}

    int Dispatch(const std::vector<std::string>& args) {
        const std::string& command = args[0];
        if (command == "--help" || command == "-h")
            out_.Write(kUsageText);
        else if (command == "--version")
            out_.Write("varnhold-cli " VARNHOLD_VERSION "\n");
        else if (command == "drives")
            Drives(args);
        else if (command == "scan")
            Scan(args);
        else if (command == "diff")
            Diff(args);
        else if (command == "check")
            Check(args);
        else if (command == "save-default")
            SaveDefault(args);
        else
            throw UsageError("unknown command: " + Printable(command));
        out_.Finish();
        return incomplete_ ? kIncomplete : kSuccess;
    }

private:
    std::unique_ptr<TDataBase> ScanDrive(char letter) {
        TDataBase::ScanOptions options;
        options.source = context_.folders;
        auto base = TDataBase::CreateScan(RootOf(letter), *context_.drives, options);
        TellUnreadable(*base);
        return base;
    }

    // The output is complete, but these folders count 0: the user must know which and why.
    void TellUnreadable(const TDataBase& base) {
        const auto& unreadable = base.Unreadable();
        if (unreadable.empty())
            return;
        incomplete_ = true;
        for (std::size_t i = 0; i < unreadable.size() && i < kMostNamed; ++i) {
            const database::UnreadableFolder& folder = unreadable[i];
            const std::string what =
                database::DescribeFolder(Printable(folder.path), Printable(folder.hostPath));
            std::fprintf(err_, "varnhold-cli: %s\n",
                         platform::FileFailure("read", what, folder.error).c_str());
        }
        if (unreadable.size() > kMostNamed)
            std::fprintf(err_, "varnhold-cli: %zu more folders could not be read\n",
                         unreadable.size() - kMostNamed);
    }

    void WriteRows(const std::vector<report::Row>& rows) {
        constexpr std::size_t kChunk = 1 << 20; // a report of millions of rows is not held twice
        std::string text;
        for (const report::Row& row : rows) {
            text += Printable(row.caption);
            if (row.change)
                text.append("\t").append(report::ChangeText(*row.change));
            text += '\n';
            if (text.size() >= kChunk) {
                out_.Write(text);
                text.clear();
            }
        }
        out_.Write(text);
    }

    void Drives(const std::vector<std::string>& args) {
        Expect(args, 0, 0);
        for (char letter : TCFile::GetDrives(*context_.drives)) {
            const auto root = context_.drives->Root(letter);
            std::error_code error;
            const auto real = std::filesystem::canonical(root.value_or(""), error);
            out_.Write(std::string(1, letter) + "\t" +
                       Printable(error ? root.value_or("") : real.string()) + "\n");
        }
    }

    void Scan(const std::vector<std::string>& args) {
        Expect(args, 1, 3);
        const char letter = DriveLetter(args[1]);
        std::optional<std::string> file;
        if (args.size() == 4 && args[2] == "-o" && !args[3].empty())
            file = platform::AbsolutePath(args[3]);
        else if (args.size() == 4 && args[2] == "-o")
            throw UsageError("scan: -o needs a file name");
        else if (args.size() != 2)
            throw UsageError("scan: expected DRIVE [-o FILE]");
        if (file) // refused now rather than after a long walk
            platform::AtomicFileWriter::CheckTarget(*file);
        const auto base = ScanDrive(letter);
        if (file)
            base->SaveToFile(*file);
        else
            base->WriteText([this](std::string_view text) { out_.Write(text); });
    }

    void Diff(const std::vector<std::string>& args) {
        Expect(args, 2, 2);
        // The two files are read at once, one on a thread of its own: reading is most of the
        // work, and the command line has no window that the other thread could keep waiting.
        auto pendingCurrent = std::async(std::launch::async, LoadNamedFile, args[2]);
        const auto baseline = LoadNamedFile(args[1]);
        const auto current = pendingCurrent.get();
        WriteRows(report::CompareBases(*baseline, *current));
    }

    void Check(const std::vector<std::string>& args) {
        Expect(args, 1, 1);
        const char letter = DriveLetter(args[1]);
        const std::string baselinePath = context_.places.BaselinePath(letter);
        const auto current = ScanDrive(letter);
        const auto baseline = TDataBase::CreateLoad(baselinePath);
        if (platform::Probe(baselinePath).kind != platform::EntryKind::File)
            std::fprintf(err_,
                         "varnhold-cli: drive %c has no baseline yet; save one with: "
                         "varnhold-cli save-default %c\n",
                         letter, letter);
        WriteRows(report::CompareBases(*baseline, *current));
    }

    // The baseline is the command's work; should its report line then fail to go out, the
    // user learns both that the baseline was saved and that the line was lost.
    void SaveDefault(const std::vector<std::string>& args) {
        Expect(args, 1, 2);
        const char letter = DriveLetter(args[1]);
        const std::string target = context_.places.BaselinePath(letter);
        platform::AtomicFileWriter::CheckTarget(target);
        const auto base = args.size() == 3 ? LoadNamedFile(args[2]) : ScanDrive(letter);
        base->SaveToFile(target);
        const std::string saved = "baseline of drive " + std::string(1, letter) + " saved to " +
                                  Printable(target) + " (" + std::to_string(base->size()) +
                                  " folders)";
        try {
            out_.Write(saved + "\n");
            out_.Finish();
        } catch (const Failure& failure) {
            throw Failure(saved + ", but " + failure.what());
        }
    }

    // Unlike a baseline, a file named on the command line must be there: a typing error should
    // not pass for an empty database.
    static std::unique_ptr<TDataBase> LoadNamedFile(const std::string& name) {
        return TDataBase::CreateLoad(platform::AbsolutePath(name), TDataBase::IfMissing::Fail);
    }

    static std::string RootOf(char letter) { return std::string(1, letter) + ":"; }

    const Context& context_;
    Output& out_;
    std::FILE* err_;
    bool incomplete_ = false;
};
} // namespace

Context Context::System() {
    Context context;
    context.places = platform::LocatePlaces(platform::SystemProgramFolder());
    context.drives = std::make_shared<platform::SystemDrives>(context.places.drivesFolder);
    return context;
}

int Run(const std::vector<std::string>& args, const Context& context, std::FILE* out,
        std::FILE* err) {
    try {
        if (args.empty())
            throw UsageError("no command given");
        Output output(out);
        return Command(context, output, err).Dispatch(args);
    } catch (const UsageError& error) {
        std::fprintf(err, "varnhold-cli: %s\n%s", error.what(), kUsageText);
        return kUsage;
    } catch (const std::bad_alloc&) {
        std::fprintf(err, "varnhold-cli: out of memory\n");
        return kFailure;
    } catch (const std::exception& error) {
        std::fprintf(err, "varnhold-cli: %s\n", error.what());
        return kFailure;
    }
}

} // namespace cli
