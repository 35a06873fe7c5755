#include "console/console.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "console/pc_colors.h"

namespace brivantelo {
namespace {

constexpr int scrollingRows = 24;
constexpr std::size_t maxLineLength = 255;
// Codes below the blank are control codes, which the line editor does not take.
constexpr std::uint8_t firstTypedCode = ' ';
// A `spc` prints at most a whole screen of blanks.
constexpr int maxSpcCount = TextScreen::rows * TextScreen::maxColumns;

// Foregrounds 16 and up are the blinking ones; backgrounds and borders are one of sixteen.
constexpr int maxForeground = White + Blink;
constexpr int maxBackground = White;

bool isBlank(char c) {
    return c == ' ';
}

// A colour or a position out of its range is the caller's fault, caught by the assert;
// without it (release builds) the value is held to its range, so the screen stays whole.
int checkedClamp(int value, int lowest, int highest) {
    assert(value >= lowest && value <= highest);
    return std::clamp(value, lowest, highest);
}

}  // namespace

void Console::setWidth(int columns) {
    const bool narrow = columns <= TextScreen::narrowColumns;
    machine_.display.resetText(narrow ? TextScreen::narrowColumns : TextScreen::maxColumns);
}

void Console::setColor(std::optional<PcColor> foreground, std::optional<PcColor> background,
                       std::optional<PcColor> border) {
    Display& display = machine_.display;
    if (foreground) {
        display.foreground = checkedClamp(*foreground, 0, maxForeground);
    }
    if (background) {
        display.background = checkedClamp(*background, 0, maxBackground);
    }
    if (border) {
        display.border = checkedClamp(*border, 0, maxBackground);
    }
}

void Console::locate(std::optional<int> row, std::optional<int> column) {
    Display& display = machine_.display;
    if (row) {
        display.cursor.row = checkedClamp(*row, 1, TextScreen::rows);
    }
    if (column) {
        display.cursor.column = checkedClamp(*column, 1, display.columns());
    } else {
        display.cursor.column = std::min(display.cursor.column, display.columns());
    }
}

void Console::clearScreen() {
    Display& display = machine_.display;
    if (display.mode == VideoMode::Graphics) {
        display.page.clear();
    } else {
        const TextCell blank{' ', static_cast<std::uint8_t>(display.foreground),
                             static_cast<std::uint8_t>(display.background)};
        display.text.fillRows(scrollingRows, blank);
    }
    display.cursor = {};
}

void Console::print(std::initializer_list<PrintItem> items) {
    for (const PrintItem& item : items) {
        switch (item.kind()) {
            case PrintItem::Kind::Text:
                printText(item.text());
                break;
            case PrintItem::Kind::Number:
                printText(numberText(item.number()) + " ");
                break;
            case PrintItem::Kind::Spc:
                for (int i = 0; i < std::clamp(item.count(), 0, maxSpcCount); ++i) {
                    putCharacter(' ');
                }
                break;
            case PrintItem::Kind::Tab: {
                const int columns = machine_.display.columns();
                const int column = (std::max(item.count(), 1) - 1) % columns + 1;
                if (machine_.display.cursor.column > column) {
                    newRow();
                }
                while (machine_.display.cursor.column < column) {
                    putCharacter(' ');
                }
                break;
            }
        }
    }
}

void Console::println(std::initializer_list<PrintItem> items) {
    print(items);
    lineEnd();
}

void Console::printText(std::string_view text) {
    const Display& display = machine_.display;
    const int room = display.columns() - display.cursor.column + 1;
    // A text that does not fit the rest of the row starts on the next one.
    if (static_cast<int>(text.size()) > room && display.cursor.column != 1) {
        newRow();
    }
    for (const char c : text) {
        putCharacter(static_cast<std::uint8_t>(c));
    }
}

void Console::putCharacter(std::uint8_t code) {
    Display& display = machine_.display;
    if (display.cursor.column > display.columns()) {
        newRow();
    }
    const Cursor at = display.cursor;
    if (display.mode == VideoMode::Graphics) {
        display.page.printCharacter(at.row, at.column, code);
    } else {
        display.text.at(at.row, at.column) = {code, static_cast<std::uint8_t>(display.foreground),
                                              static_cast<std::uint8_t>(display.background)};
    }
    ++display.cursor.column;
}

void Console::lineEnd() {
    newRow();
}

void Console::newRow() {
    Cursor& cursor = machine_.display.cursor;
    // Row 25 stays where it is: from it, as from row 24, the next row is a scrolled-in row 24.
    if (cursor.row >= scrollingRows) {
        scrollUp();
        cursor.row = scrollingRows;
    } else {
        ++cursor.row;
    }
    cursor.column = 1;
}

void Console::scrollUp() {
    Display& display = machine_.display;
    ++scrolledRows_;
    if (display.mode == VideoMode::Graphics) {
        display.page.scrollUp(scrollingRows);
        return;
    }
    auto& cells = display.text.cells;
    std::copy(cells.begin() + 1, cells.begin() + scrollingRows, cells.begin());
    cells[scrollingRows - 1].fill({' ', static_cast<std::uint8_t>(display.foreground),
                                   static_cast<std::uint8_t>(display.background)});
}

std::string Console::readKey() {
    machine_.pump();
    return machine_.keyboard.take();
}

std::string Console::waitForKey() {
    for (;;) {
        std::string key = readKey();
        if (!key.empty()) {
            return key;
        }
        machine_.idleForKey();
    }
}

std::string Console::waitForKeyFor(double seconds) {
    const double deadline = machine_.clock.elapsedSeconds() + seconds;
    for (;;) {
        std::string key = readKey();
        const double left = deadline - machine_.clock.elapsedSeconds();
        if (!key.empty() || left <= 0) {
            return key;
        }
        machine_.idleUntil(deadline);
    }
}

void Console::discardKeys() {
    machine_.pump();
    machine_.keyboard.clear();
}

void Console::defineFunctionKey(int number, std::string text) {
    machine_.keyboard.defineFunctionKey(number, std::move(text));
}

void Console::trapBreak() {
    machine_.trapBreak();
}

std::string Console::inputLine(std::string_view prompt, Answer kind) {
    // Told for as long as the line is typed, and cleared on every way out.
    struct Asked {
        std::optional<Answer>& asked;
        Asked(std::optional<Answer>& a, Answer k) : asked(a) { asked = k; }
        ~Asked() { asked.reset(); }
        Asked(const Asked&) = delete;
        Asked& operator=(const Asked&) = delete;
    } asked(machine_.lineAsked, kind);
    for (;;) {
        printText(prompt);
        printText("? ");
        if (auto answer = parseAnswer(editLine())) {
            return *answer;
        }
        println({"Redo from start"});
    }
}

// Where each typed character stands, with the scroll count at the time, so that Backspace
// finds it again after the screen has scrolled.
struct Console::TypedLine {
    struct Placed {
        Cursor at;
        long scrolled;
    };
    std::vector<Placed> placed;
    std::string text;
};

namespace {

// The cursor shows while a line is typed, and goes on every way out.
class ShownCursor {
  public:
    explicit ShownCursor(Display& display) : display_(display) { display_.cursorVisible = true; }
    ~ShownCursor() { display_.cursorVisible = false; }
    ShownCursor(const ShownCursor&) = delete;
    ShownCursor& operator=(const ShownCursor&) = delete;

  private:
    Display& display_;
};

}  // namespace

std::string Console::editLine() {
    TypedLine line;
    const ShownCursor shownCursor(machine_.display);
    for (;;) {
        const std::string key = readKey();
        if (key.empty()) {
            machine_.idleForKey();
            continue;
        }
        if (key.size() != 1) {
            continue;  // keys without a character do not edit the line
        }
        const char c = key[0];
        if (c == keyChar::enter) {
            lineEnd();
            return line.text;
        }
        if (c == keyChar::backspace) {
            if (!line.text.empty()) {
                eraseLast(line);
            }
        } else if (c == keyChar::esc) {
            while (!line.text.empty()) {
                eraseLast(line);
            }
        } else if (static_cast<std::uint8_t>(c) >= firstTypedCode) {
            typeCharacter(line, c);
        }
    }
}

void Console::typeCharacter(TypedLine& line, char c) {
    if (line.text.size() >= maxLineLength) {
        const double now = machine_.clock.elapsedSeconds();
        if (now >= fullLineBeepSeconds_ + beepSeconds) {
            fullLineBeepSeconds_ = now;
            beep();
        }
        return;
    }
    Display& display = machine_.display;
    if (display.cursor.column > display.columns()) {
        newRow();
    }
    line.placed.push_back({display.cursor, scrolledRows_});
    line.text += c;
    putCharacter(static_cast<std::uint8_t>(c));
}

void Console::eraseLast(TypedLine& line) {
    const TypedLine::Placed last = line.placed.back();
    line.placed.pop_back();
    line.text.pop_back();
    const int row = last.at.row - static_cast<int>(scrolledRows_ - last.scrolled);
    if (row < 1) {
        return;  // scrolled off the top: nothing left to wipe
    }
    Display& display = machine_.display;
    display.cursor = {row, last.at.column};
    putCharacter(' ');
    display.cursor = {row, last.at.column};
}

std::optional<std::string> Console::parseAnswer(const std::string& line) const {
    const auto first = std::find_if_not(line.begin(), line.end(), isBlank);
    const auto rest = std::string_view(line).substr(static_cast<std::size_t>(first - line.begin()));
    if (!rest.empty() && rest.front() == '"') {
        const auto close = rest.find('"', 1);
        if (close == std::string_view::npos) {
            return std::string(rest.substr(1));
        }
        const auto after = rest.substr(close + 1);
        if (std::find_if_not(after.begin(), after.end(), isBlank) != after.end()) {
            return std::nullopt;
        }
        return std::string(rest.substr(1, close - 1));
    }
    if (rest.find(',') != std::string_view::npos) {
        return std::nullopt;
    }
    const auto last = rest.find_last_not_of(' ');
    return std::string(last == std::string_view::npos ? std::string_view{}
                                                      : rest.substr(0, last + 1));
}

}  // namespace brivantelo
