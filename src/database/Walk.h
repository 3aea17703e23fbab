#pragma once
// The walk of a folder tree by a pool of threads, giving exactly the entries, in exactly the
// order, of a walk by one thread: every folder after the folders below it, sub-folders in the
// order their folder lists them, the root last.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace database {

// Receives the entries in post-order: the stored path and the bytes of the folder's own files.
using EntrySink = std::function<void(std::string_view path, std::uint64_t bytes)>;

// Walks `hostFolder` with `threads` threads, storing paths under `root` (lowered). The calling
// thread calls platform::ProcessMessages() while the others work. A folder that cannot be opened
// or listed counts 0 with nothing below; a mounted file system that is not a disk is not entered.
void WalkParallel(const std::string& root, const std::string& hostFolder, unsigned threads,
                  const EntrySink& sink);

// The same walk on the calling thread alone, calling ProcessMessages() once per folder.
void WalkSerial(const std::string& root, const std::string& hostFolder, const EntrySink& sink);

// Lowers the bytes A-Z and nothing else, appending to `out`.
void LowerAsciiInto(std::string& out, std::string_view text);

} // namespace database
