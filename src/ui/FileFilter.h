#pragma once
// The filter of the two file dialogs. It is kept in the "description|pattern|..." form that the
// window's behaviour was designed with, and turned into the name filters that a toolkit's file
// dialog takes.

#include <string>
#include <vector>

namespace form {

inline constexpr const char* kDatabaseFilter = "Varnhold database (*.vnh)|*.vnh|Any file (*.*)|*.*";
inline constexpr const char* kDefaultExtension = "vnh";
inline constexpr const char* kLoadTitle = "Load database";
inline constexpr const char* kSaveTitle = "Save database";

// One "Description (pattern pattern)" entry per description and pattern pair, in order. Patterns
// separated by ";" become separated by blanks; "*.*" becomes "*", since a file name here needs no
// dot; a description that already names its patterns in brackets has them replaced. A trailing
// description without a pattern is dropped.
[[nodiscard]] std::vector<std::string> NameFilters(const std::string& filter);

} // namespace form
