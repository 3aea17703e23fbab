#pragma once
// The terminal under the browser of a change: keys in, the browser's lines out. Builds where a
// terminal library is there (VARNHOLD_TERMINAL_BROWSER); elsewhere `browse` says it is missing.

#include <optional>
#include <string>

namespace cli {

class Browser;

// Why the browser cannot run here (standard input or output is no terminal); none when it can.
[[nodiscard]] std::optional<std::string> TerminalProblem();

// Shows `browser` on the terminal of standard input and output until the user quits, the
// screen redrawn after every key and every change of the terminal's size. Throws
// std::runtime_error when the terminal cannot be set up.
void RunTerminalBrowser(Browser& browser);

} // namespace cli
