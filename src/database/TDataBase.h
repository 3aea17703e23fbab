#pragma once
// The record of one drive at one moment: every folder with the bytes held by the files directly
// in it, and the text of that moment. Built whole by a walk or by reading a database file, and
// never changed afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/FolderList.h"

class TDataBase {
public:
    using Count = std::int64_t;

    // Walks the drive `root` (a letter and a colon, such as "c:"). A root that is no present
    // drive gives the one entry of the root with 0.
    static std::unique_ptr<TDataBase> CreateScan(const std::string& root);
    // Walks the host folder `hostFolder` with `threads` threads, storing its paths under `root`.
    // The result does not depend on the number of threads.
    static std::unique_ptr<TDataBase> CreateScan(const std::string& root,
                                                 const std::string& hostFolder,
                                                 unsigned threads = kWalkThreads);
    // Threads of a walk: folder blocks that must come from the disk are read far faster by
    // several threads at once, and on a warm cache extra threads cost next to nothing.
    static constexpr unsigned kWalkThreads = 8;
    // Reads a database file. A name that designates no file, or a folder, gives an empty base;
    // a present file that cannot be opened or read throws platform::FileError.
    static std::unique_ptr<TDataBase> CreateLoad(const std::string& fileName);
    // A base holding exactly these entries (for tools and tests that build bases by hand).
    static std::unique_ptr<TDataBase> CreateFrom(std::string timeText,
                                                 const std::vector<std::string>& folders,
                                                 const std::vector<Count>& sizes);

    // The file of drive `letter`'s baseline: default/<letter>.vnh in the program's folder.
    static std::string BaselinePath(char letter);

    // Writes the base to `fileName` (a full path), creating missing folders first, and replaces
    // the file atomically. Throws std::runtime_error("Unable to create directory") for a name
    // without any folder part, and platform::FileError naming the file and reason otherwise.
    void SaveToFile(const std::string& fileName) const;
    // The file's text, handed to `sink` in large chunks (for writing to any stream).
    void WriteText(const std::function<void(std::string_view)>& sink) const;

    [[nodiscard]] const TFolderList& Folders() const { return folders_; }
    [[nodiscard]] const std::vector<Count>& Sizes() const { return sizes_; }
    [[nodiscard]] const std::string& TimeText() const { return timeText_; }
    [[nodiscard]] std::size_t size() const { return sizes_.size(); }

private:
    TDataBase() = default;
    void Append(std::string_view folder, Count size) {
        folders_.push_back(folder);
        sizes_.push_back(size);
    }
    friend class TDatabaseReader;

    TFolderList folders_;
    std::vector<Count> sizes_;
    std::string timeText_;
};
