// The browser of a change on a terminal, through ncurses. Everything the browser shows and does
// is decided by cli::Browser; this file only reads keys and puts its lines on the screen.

#include "cli/BrowseTerminal.h"

#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "cli/Browser.h"

namespace cli {

namespace {

enum ColourPair : short { kGrown = 1, kShrunk = 2 };

// The terminal as ncurses keeps it, given back however the browser ends.
class Terminal {
public:
    Terminal() {
        screen_ = newterm(nullptr, stdout, stdin);
        if (screen_ == nullptr) {
            const char* type = std::getenv("TERM");
            throw std::runtime_error("browse: cannot use the terminal of type " +
                                     std::string(type != nullptr ? type : "(none: TERM is unset)"));
        }
        cbreak();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        curs_set(0);
        // Esc alone is told from the start of a key's sequence within this time.
        set_escdelay(100);
        colour_ = WantsColour();
        if (colour_) {
            start_color();
            use_default_colors();
            init_pair(kGrown, COLOR_RED, -1);
            init_pair(kShrunk, COLOR_GREEN, -1);
        }
    }
    ~Terminal() {
        endwin();
        delscreen(screen_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    [[nodiscard]] bool Colour() const { return colour_; }

private:
    // Colours where the terminal has them, unless the user asked for none (no-color.org).
    static bool WantsColour() {
        const char* none = std::getenv("NO_COLOR");
        return has_colors() && (none == nullptr || *none == '\0');
    }

    SCREEN* screen_ = nullptr;
    bool colour_ = false;
};

BrowseKey KeyOf(int key) {
    switch (key) {
    case KEY_UP:
        return {BrowseKey::Up};
    case KEY_DOWN:
        return {BrowseKey::Down};
    case KEY_PPAGE:
        return {BrowseKey::PageUp};
    case KEY_NPAGE:
        return {BrowseKey::PageDown};
    case KEY_HOME:
        return {BrowseKey::Home};
    case KEY_END:
        return {BrowseKey::End};
    case KEY_LEFT:
        return {BrowseKey::Left};
    case KEY_RIGHT:
        return {BrowseKey::Right};
    case KEY_ENTER:
    case '\n':
    case '\r':
        return {BrowseKey::Enter};
    case KEY_BACKSPACE:
    case 127:
    case 8:
        return {BrowseKey::Backspace};
    case 27:
        return {BrowseKey::Escape};
    default:
        break;
    }
    if (key >= 32 && key < 256)
        return {BrowseKey::Char, static_cast<char>(key)};
    return {BrowseKey::Other};
}

attr_t LookOf(ScreenLine::Look look) {
    switch (look) {
    case ScreenLine::Look::Title:
    case ScreenLine::Look::Status:
    case ScreenLine::Look::SelectedRow:
        return A_REVERSE;
    case ScreenLine::Look::Path:
        return A_BOLD;
    case ScreenLine::Look::Row:
    case ScreenLine::Look::Text:
        break;
    }
    return A_NORMAL;
}

void Draw(Browser& browser, const Terminal& terminal, bool utf8) {
    erase();
    const std::vector<ScreenLine> lines = browser.Screen(COLS, LINES, utf8);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ScreenLine& line = lines[i];
        const int y = static_cast<int>(i);
        const attr_t look = LookOf(line.look);
        attrset(static_cast<int>(look));
        mvaddnstr(y, 0, line.text.c_str(), static_cast<int>(line.text.size()));
        if (look == A_REVERSE)
            mvchgat(y, 0, -1, A_REVERSE, 0, nullptr);
        if (terminal.Colour() && line.barLength > 0) {
            attrset(static_cast<int>(
                look | static_cast<attr_t>(COLOR_PAIR(line.grown ? kGrown : kShrunk))));
            mvaddnstr(y, static_cast<int>(line.barBegin), line.text.c_str() + line.barBegin,
                      static_cast<int>(line.barLength));
        }
    }
    attrset(A_NORMAL);
    refresh();
}

} // namespace

std::optional<std::string> TerminalProblem() {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0)
        return "browse: shows the change on a terminal, and standard input or output is none "
               "(diff and check write the change for scripts)";
    return std::nullopt;
}

void RunTerminalBrowser(Browser& browser) {
    const Terminal terminal;
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    for (;;) {
        Draw(browser, terminal, utf8);
        const int key = getch();
        if (key == ERR) // the terminal is gone: nobody is left to look
            return;
        if (key == KEY_RESIZE)
            continue; // drawn again in the new size
        if (browser.Press(KeyOf(key)) == Browser::Outcome::Quit)
            return;
    }
}

} // namespace cli
