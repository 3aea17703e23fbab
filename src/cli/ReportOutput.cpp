#include "cli/ReportOutput.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "database/TDataBase.h"
#include "history/Moment.h"
#include "platform/Backslashes.h"
#include "platform/Utf8.h"
#include "report/SizeText.h"
#include "report/Subtrees.h"

namespace cli {

namespace {

// The folder rows lie between the heading and the separator with the total.
bool IsFolderRow(const std::vector<report::Row>& rows, std::size_t i) {
    return i >= 1 && i + 2 < rows.size();
}

std::string PlainChange(std::int64_t n) {
    return n > 0 ? "+" + std::to_string(n) : std::to_string(n);
}

std::string ChangeIn(const ReportOptions& options, std::int64_t n) {
    if (options.human)
        return report::SignedSizeText(n);
    return options.bytes ? PlainChange(n) : report::ChangeText(n);
}

// A size where a change would stand: the same form, without a sign.
std::string SizeIn(const ReportOptions& options, std::int64_t n) {
    if (options.human)
        return report::SizeText(static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0)));
    return options.bytes ? std::to_string(n) : report::CountText(n);
}

std::int64_t BytesOf(const database::ModifiedFile& file, database::Measure measure) {
    return measure == database::Measure::Disk ? file.disk : file.length;
}

// The folder rows --min-change leaves out: how many, and their changes summed (wrapping, as the
// total does).
class Hidden {
public:
    explicit Hidden(std::int64_t minChange) : minChange_(minChange) {}

    // Whether a folder row of `rowChange` is left out; counts it if so.
    bool Hide(std::int64_t rowChange) {
        // The magnitude of the most negative change does not fit; it is larger than any limit.
        if (minChange_ <= 0 || rowChange == std::numeric_limits<std::int64_t>::min() ||
            (rowChange < 0 ? -rowChange : rowChange) >= minChange_)
            return false;
        ++folders;
        change = static_cast<std::int64_t>(static_cast<std::uint64_t>(change) +
                                           static_cast<std::uint64_t>(rowChange));
        return true;
    }

    std::uint64_t folders = 0;
    std::int64_t change = 0;

private:
    std::int64_t minChange_;
};

// "(3 folders with smaller changes: +1,024)", so that a reader knows the rows are not all.
std::string HiddenLine(const Hidden& hidden, const ReportOptions& options) {
    return "(" + std::to_string(hidden.folders) +
           (hidden.folders == 1 ? " folder with a smaller change: "
                                : " folders with smaller changes: ") +
           ChangeIn(options, hidden.change) + ")\n";
}

// `text` with each control byte as '?': see Printable.
void AppendPrintable(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out += text;
    for (std::size_t i = start; i < out.size(); ++i) {
        const auto byte = static_cast<unsigned char>(out[i]);
        if (byte < 32 || byte == 127)
            out[i] = '?';
    }
}

// Pieces of about this size go to the sink: few calls, and little held at once.
constexpr std::size_t kChunk = std::size_t{1} << 20;

class TextReport final : public ReportWriter {
public:
    TextReport(const ReportOptions& options, Sink sink, PathOnDiskFn pathOnDisk)
        : options_(options), sink_(std::move(sink)), pathOnDisk_(std::move(pathOnDisk)),
          hidden_(options.minChange) {}

    void Heading(std::string_view caption) override {
        started_ = true;
        Line(caption);
    }

    void Folder(std::string_view folder, std::int64_t change, bool gone) override {
        shown_ = !hidden_.Hide(change);
        if (!shown_)
            return;
        std::optional<std::string> path;
        if (options_.hostPaths && pathOnDisk_)
            path = pathOnDisk_(folder);
        Line(path ? std::string_view(*path) : folder, change, gone && options_.gone);
    }

    // Under the folder, indented: "  new  video.mkv<tab>+4,000,000", then the rest in one line.
    void Files(const report::FolderFiles& files) override {
        if (!shown_)
            return;
        for (const report::FileChange& file : files.files)
            Line("  " + std::string(report::KindWord(file.kind)) + "  " + file.name, file.Change());
        if (files.restChange != 0 || (files.files.empty() && files.restFiles > 0))
            Line("  " + std::to_string(files.restFiles) +
                     (files.restFiles == 1 ? " smaller file" : " smaller files"),
                 files.restChange);
    }

    // Under the folder: "  modified  notes.txt<tab>4,000<tab>2024-05-01T13:45:00Z".
    void ModifiedFiles(const std::vector<database::ModifiedFile>& files,
                       database::Measure measure) override {
        if (!shown_)
            return;
        for (const database::ModifiedFile& file : files) {
            AppendPrintable(text_, "  modified  " + file.name);
            text_ += '\t' + SizeIn(options_, BytesOf(file, measure)) + '\t' +
                     history::IsoMoment(file.modified) + '\n';
        }
    }

    void ExcludedOneSide(std::uint64_t folders) override { excludedOneSide_ = folders; }

    void End(std::int64_t total) override {
        if (started_) {
            if (hidden_.folders > 0)
                text_ += HiddenLine(hidden_, options_);
            if (excludedOneSide_ > 0)
                Line(report::ExcludedOneSideText(excludedOneSide_));
            Line(report::kSeparator);
            Line(report::kTotalCaption, total);
        }
        sink_(text_);
        text_.clear();
    }

private:
    void Line(std::string_view caption, std::optional<std::int64_t> change = std::nullopt,
              bool gone = false) {
        AppendPrintable(text_, caption);
        if (change) {
            text_ += '\t';
            text_ += ChangeIn(options_, *change);
        }
        if (gone)
            text_ += "\tgone";
        text_ += '\n';
        if (text_.size() >= kChunk) {
            sink_(text_);
            text_.clear();
        }
    }

    ReportOptions options_;
    Sink sink_;
    PathOnDiskFn pathOnDisk_;
    Hidden hidden_;
    std::uint64_t excludedOneSide_ = 0;
    bool started_ = false;
    bool shown_ = false; // the last folder's row
    std::string text_;
};

nlohmann::ordered_json IsoOrNull(const std::optional<std::int64_t>& moment) {
    return moment ? nlohmann::ordered_json(history::IsoMoment(*moment)) : nullptr;
}

std::string Dump(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// `text` as a JSON string, as nlohmann's dump writes it. Folder names are bytes; JSON text is
// UTF-8, so a byte that does not decode becomes U+FFFD. Most paths are printable ASCII without
// quotes and need no more than their backslashes escaped: those are written here, without
// building a JSON value, and only the others by the library.
// Whether `text` holds a byte that JSON text escapes or that must be checked as UTF-8: a control
// byte, '"', DEL, or any byte beyond ASCII. Eight bytes are tested at a time: a byte below 32
// borrows into its high bit when 32 is taken from it, DEL and the bytes beyond ASCII carry or
// have it already, and '"' leaves a zero byte when the word is xor'ed with quotes.
bool NeedsLibrary(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t quotes = word ^ (kOnes * '"');
        const std::uint64_t control = (word - kOnes * 32) & ~word;
        const std::uint64_t quote = (quotes - kOnes) & ~quotes;
        if ((control | quote | word | (word + kOnes)) & kHigh)
            return true;
    }
    for (; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 32 || byte >= 127 || byte == '"')
            return true;
    }
    return false;
}

// Whether the library must write `text`: it holds a byte that JSON escapes or that the library
// writes in a form of its own (DEL), or bytes that do not decode as UTF-8. Well-formed UTF-8 is
// written as it is, as the library writes it.
bool NeedsLibraryAfterAll(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || byte == '"')
            return true;
    }
    return !platform::utf8::IsValid(text);
}

void AppendJsonString(std::string& out, std::string_view text) {
    if (NeedsLibrary(text) && NeedsLibraryAfterAll(text)) {
        out += Dump(text);
        return;
    }
    // Room for the worst case made once, and the bytes written in one pass: paths hold a
    // backslash every few bytes, and a report writes millions of them.
    const std::size_t start = out.size();
    out.resize(start + 2 * text.size() + 2);
    char* at = out.data() + start;
    *at++ = '"';
    at = platform::CopyReplacingBackslashes(text, at, [](char* to) {
        *to++ = '\\';
        *to++ = '\\';
        return to;
    });
    *at++ = '"';
    out.resize(static_cast<std::size_t>(at - out.data()));
}

std::string Field(const char* name, const nlohmann::ordered_json& value) {
    return "  " + Dump(name) + ": " + Dump(value);
}

class JsonReport final : public ReportWriter {
public:
    JsonReport(const TDataBase& baseline, const TDataBase& current, const ReportOptions& options,
               std::uint64_t unreadableCount, UnreadableFn unreadable, PathOnDiskFn pathOnDisk,
               Sink sink)
        : current_(current), unreadableCount_(unreadableCount), unreadable_(std::move(unreadable)),
          pathOnDisk_(std::move(pathOnDisk)), sink_(std::move(sink)), hidden_(options.minChange) {
        text_ = "{\n" + Field("baseline_time", baseline.TimeText()) + ",\n" +
                Field("current_time", current.TimeText()) + ",\n" +
                Field("baseline_at", IsoOrNull(baseline.Moment())) + ",\n" +
                Field("current_at", IsoOrNull(current.Moment())) + ",\n  \"rows\": [";
    }

    // The times are in the document's head already.
    void Heading(std::string_view /*caption*/) override {}

    void Folder(std::string_view folder, std::int64_t change, bool gone) override {
        shown_ = !hidden_.Hide(change);
        if (!shown_)
            return;
        if (text_.size() >= kChunk) {
            sink_(text_);
            text_.clear();
        }
        text_ += anyRow_ ? ",\n    " : "\n    ";
        anyRow_ = true;
        text_ += "{\"folder\":";
        AppendJsonString(text_, folder);
        text_ += ",\"path\":";
        if (const std::optional<std::string> path =
                pathOnDisk_ ? pathOnDisk_(folder) : std::nullopt)
            AppendJsonString(text_, *path);
        else
            text_ += "null";
        text_ += ",\"change\":";
        text_ += std::to_string(change);
        const bool notRead = unreadable_ && unreadable_(folder);
        text_ += notRead ? ",\"unreadable\":true" : ",\"unreadable\":false";
        // A folder below one the walk could not read was not seen: it is not known to be gone.
        text_ += gone && !notRead ? ",\"gone\":true}" : "}";
    }

    // The row's object gets "files" and "rest" before it closes.
    void Files(const report::FolderFiles& files) override {
        if (!shown_)
            return;
        text_.pop_back();
        text_ += ",\"files\":[";
        bool first = true;
        for (const report::FileChange& file : files.files) {
            text_ += first ? "{\"name\":" : ",{\"name\":";
            first = false;
            AppendJsonString(text_, file.name);
            text_ += std::string(",\"status\":\"") + report::KindWord(file.kind) +
                     "\",\"before\":" + std::to_string(file.before) +
                     ",\"after\":" + std::to_string(file.after) +
                     ",\"change\":" + std::to_string(file.Change()) + "}";
        }
        text_ += "],\"rest\":{\"files\":" + std::to_string(files.restFiles) +
                 ",\"change\":" + std::to_string(files.restChange) + "}}";
    }

    // The row's object gets "modified_files" before it closes.
    void ModifiedFiles(const std::vector<database::ModifiedFile>& files,
                       database::Measure measure) override {
        if (!shown_)
            return;
        text_.pop_back();
        text_ += ",\"modified_files\":[";
        for (std::size_t i = 0; i < files.size(); ++i) {
            text_ += i == 0 ? "{\"name\":" : ",{\"name\":";
            AppendJsonString(text_, files[i].name);
            text_ += ",\"bytes\":" + std::to_string(BytesOf(files[i], measure)) +
                     ",\"modified\":\"" + history::IsoMoment(files[i].modified) + "\"}";
        }
        text_ += "]}";
    }

    void ExcludedOneSide(std::uint64_t folders) override { excludedOneSide_ = folders; }

    void End(std::int64_t total) override {
        const std::uint64_t read =
            current_.size() - std::min<std::uint64_t>(unreadableCount_, current_.size());
        text_ += std::string(anyRow_ ? "\n  ]" : "]") + ",\n" +
                 Field("hidden_folders", hidden_.folders) + ",\n" +
                 Field("hidden_change", hidden_.change) + ",\n" +
                 Field("excluded_one_side", excludedOneSide_) + ",\n" + Field("total", total) +
                 ",\n" + Field("folders_read", read) + ",\n" +
                 Field("folders_unreadable", unreadableCount_) + "\n}\n";
        sink_(text_);
        text_.clear();
    }

private:
    const TDataBase& current_;
    std::uint64_t unreadableCount_;
    UnreadableFn unreadable_;
    PathOnDiskFn pathOnDisk_;
    Sink sink_;
    Hidden hidden_;
    std::uint64_t excludedOneSide_ = 0;
    bool anyRow_ = false;
    bool shown_ = false; // the last folder's row
    std::string text_;
};

std::optional<int> UnitPower(std::string_view unit) {
    std::string lowered;
    for (const char c : unit)
        lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lowered.empty() || lowered == "b")
        return 0;
    static constexpr std::string_view kUnits = "kmgt";
    const std::size_t power = kUnits.find(lowered.front());
    const std::string_view rest = std::string_view(lowered).substr(1);
    if (power == std::string_view::npos || !(rest.empty() || rest == "b" || rest == "ib"))
        return std::nullopt;
    return static_cast<int>(power) + 1;
}

} // namespace

void WriteOwnerReport(const std::vector<report::OwnerChange>& changes, std::string_view caption,
                      std::int64_t total, const ReportOptions& options, const Sink& sink) {
    std::string text;
    if (options.json) {
        text = "{\n  \"owners\": [";
        bool first = true;
        for (const report::OwnerChange& change : changes) {
            text += first ? "\n    {\"folder\":" : ",\n    {\"folder\":";
            first = false;
            AppendJsonString(text, change.folder);
            text += ",\"owner\":";
            AppendJsonString(text, change.owner);
            text += ",\"before\":" + std::to_string(change.before) +
                    ",\"after\":" + std::to_string(change.after) +
                    ",\"change\":" + std::to_string(change.Change()) + "}";
        }
        text += std::string(first ? "]" : "\n  ]") + ",\n" + Field("total", total) + "\n}\n";
        sink(text);
        return;
    }
    AppendPrintable(text, caption);
    text += '\n';
    for (const report::OwnerChange& change : changes) {
        if (change.folder.find('\\') != std::string::npos) {
            AppendPrintable(text, change.folder);
            text += '\t';
        }
        AppendPrintable(text, change.owner);
        text += '\t' + ChangeIn(options, change.Change()) + '\n';
    }
    text += std::string(report::kSeparator) + "\n" + report::kTotalCaption + "\t" +
            ChangeIn(options, total) + "\n";
    sink(text);
}

std::optional<std::int64_t> ParseSize(std::string_view text) {
    const char* const end = text.data() + text.size();
    std::uint64_t whole = 0;
    const auto [afterWhole, error] = std::from_chars(text.data(), end, whole);
    if (error != std::errc{} || afterWhole == text.data())
        return std::nullopt;
    const char* p = afterWhole;
    // A fraction of up to six digits, as in 1.5G; exact in millionths.
    std::uint64_t millionths = 0;
    if (p != end && *p == '.') {
        ++p;
        std::uint64_t scale = 100000;
        for (; p != end && std::isdigit(static_cast<unsigned char>(*p)); ++p, scale /= 10)
            millionths += scale * static_cast<std::uint64_t>(*p - '0');
    }
    const std::optional<int> power =
        UnitPower(std::string_view(p, static_cast<std::size_t>(end - p)));
    if (!power)
        return std::nullopt;
    constexpr std::uint64_t kLimit = std::numeric_limits<std::int64_t>::max();
    const std::uint64_t unit = std::uint64_t{1} << (10 * *power);
    if (whole > kLimit / unit)
        return std::nullopt;
    const std::uint64_t bytes = whole * unit + millionths * unit / 1000000;
    return bytes > kLimit ? std::nullopt
                          : std::optional<std::int64_t>(static_cast<std::int64_t>(bytes));
}

std::string Printable(std::string_view text) {
    std::string printable(text);
    for (char& c : printable) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127)
            c = '?';
    }
    return printable;
}

std::optional<RowOrder> ParseRowOrder(std::string_view word) {
    static constexpr std::pair<std::string_view, RowOrder> kWords[] = {
        {"change", RowOrder::Growth},
        {"-change", RowOrder::Shrink},
        {"path", RowOrder::Path},
        {"size", RowOrder::Size},
    };
    for (const auto& [name, order] : kWords) {
        if (word == name)
            return order;
    }
    return std::nullopt;
}

void SortRows(std::vector<OrderedRow>& rows, RowOrder order) {
    const auto sort = [&rows](auto before) {
        std::stable_sort(rows.begin(), rows.end(), before);
    };
    switch (order) {
    case RowOrder::Report:
        return;
    case RowOrder::Growth:
        return sort([](const OrderedRow& a, const OrderedRow& b) { return a.change > b.change; });
    case RowOrder::Shrink:
        return sort([](const OrderedRow& a, const OrderedRow& b) { return a.change < b.change; });
    case RowOrder::Path:
        return sort([](const OrderedRow& a, const OrderedRow& b) {
            return report::BeforeInTree(a.folder, b.folder);
        });
    case RowOrder::Size:
        return sort([](const OrderedRow& a, const OrderedRow& b) { return a.size > b.size; });
    }
}

std::unique_ptr<ReportWriter> TextWriter(const ReportOptions& options, Sink sink,
                                         PathOnDiskFn pathOnDisk) {
    return std::make_unique<TextReport>(options, std::move(sink), std::move(pathOnDisk));
}

std::unique_ptr<ReportWriter> JsonWriter(const TDataBase& baseline, const TDataBase& current,
                                         const ReportOptions& options,
                                         std::uint64_t unreadableCount, UnreadableFn unreadable,
                                         PathOnDiskFn pathOnDisk, Sink sink) {
    return std::make_unique<JsonReport>(baseline, current, options, unreadableCount,
                                        std::move(unreadable), std::move(pathOnDisk),
                                        std::move(sink));
}

void WriteRows(const std::vector<report::Row>& rows, ReportWriter& writer) {
    if (!rows.empty())
        writer.Heading(rows.front().caption);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (IsFolderRow(rows, i))
            writer.Folder(rows[i].caption, rows[i].change.value_or(0), rows[i].gone);
    }
    writer.End(ReportTotal(rows));
}

void WriteReportText(const std::vector<report::Row>& rows, const ReportOptions& options,
                     const Sink& sink, const PathOnDiskFn& pathOnDisk) {
    WriteRows(rows, *TextWriter(options, sink, pathOnDisk));
}

std::string ReportText(const std::vector<report::Row>& rows, const ReportOptions& options,
                       const PathOnDiskFn& pathOnDisk) {
    std::string text;
    WriteReportText(
        rows, options, [&text](std::string_view chunk) { text += chunk; }, pathOnDisk);
    return text;
}

std::int64_t ReportTotal(const std::vector<report::Row>& rows) {
    return rows.empty() ? 0 : rows.back().change.value_or(0);
}

void WriteReportJson(const TDataBase& baseline, const TDataBase& current,
                     const std::vector<report::Row>& rows, const ReportOptions& options,
                     std::uint64_t unreadableCount, const UnreadableFn& unreadable,
                     const PathOnDiskFn& pathOnDisk, const Sink& sink) {
    WriteRows(rows, *JsonWriter(baseline, current, options, unreadableCount, unreadable, pathOnDisk,
                                sink));
}

std::string ReportJson(const TDataBase& baseline, const TDataBase& current,
                       const std::vector<report::Row>& rows, const ReportOptions& options,
                       std::uint64_t unreadableCount, const UnreadableFn& unreadable,
                       const PathOnDiskFn& pathOnDisk) {
    std::string text;
    WriteReportJson(baseline, current, rows, options, unreadableCount, unreadable, pathOnDisk,
                    [&text](std::string_view chunk) { text += chunk; });
    return text;
}

} // namespace cli
