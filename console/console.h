// The colour text screen and keyboard that every screen of the game uses.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "console/machine.h"
#include "console/pc_colors.h"

namespace brivantelo {

// `spc` n: n blanks.
struct Spc {
    int count = 0;
};
// `tab` n: blanks up to column n, on the next row if the cursor is already past it.
struct Tab {
    int column = 1;
};

// One item of a `print`: a text (code page 437 codes), a number, `spc` or `tab`.
class PrintItem {
  public:
    enum class Kind { Text, Number, Spc, Tab };

    PrintItem(std::string_view text) : kind_(Kind::Text), text_(text) {}
    PrintItem(const char* text) : kind_(Kind::Text), text_(text) {}
    PrintItem(const std::string& text) : kind_(Kind::Text), text_(text) {}
    PrintItem(float number) : kind_(Kind::Number), number_(number) {}
    PrintItem(int number) : kind_(Kind::Number), number_(static_cast<float>(number)) {}
    PrintItem(Spc spc) : kind_(Kind::Spc), count_(spc.count) {}
    PrintItem(Tab tab) : kind_(Kind::Tab), count_(tab.column) {}

    Kind kind() const { return kind_; }
    std::string_view text() const { return text_; }
    float number() const { return number_; }
    int count() const { return count_; }

  private:
    Kind kind_;
    std::string_view text_;
    float number_ = 0;
    int count_ = 0;
};

// A number as BASIC prints it, without the trailing blank: a blank or "-", then the digits
// in single precision; from 10,000,000 on, seven significant digits with an exponent
// (1E+07, 2.3328E+07).
std::string numberText(float value);

// A real used as a whole number: rounded to the nearest, halves to even.
int roundHalfEven(double value);

class Console {
  public:
    explicit Console(Machine& machine) : machine_(machine) {}

    // 40 or 80 columns; a change of mode clears all 25 rows to black.
    void setWidth(int columns);
    // Foreground 0-31 (a colour, + Blink to blink), background 0-15, border 0-15; an omitted
    // value stays as it is.
    void setColor(std::optional<PcColor> foreground,
                  std::optional<PcColor> background = std::nullopt,
                  std::optional<PcColor> border = std::nullopt);
    // Row 1-25, column 1-width; an omitted value stays as it is.
    void locate(std::optional<int> row, std::optional<int> column = std::nullopt);
    // Text screen: rows 1 to 24 blank in the current colours, row 25 untouched. Graphics
    // page: painted in colour 0. The cursor goes to row 1, column 1.
    void clearScreen();

    // Prints the items with no line end, or with one (`println`).
    void print(std::initializer_list<PrintItem> items);
    void println(std::initializer_list<PrintItem> items = {});

    // The next key, never waiting: "" if none; its character (Esc, Enter and Backspace as in
    // `keyChar`, a function key its defined text), or 0 and the scan code for keys without one.
    std::string readKey();
    // Waits for a key and returns it, sleeping between polls.
    std::string waitForKey();
    // Waits at most `seconds` for a key: the key, or "" when the time is up.
    std::string waitForKeyFor(double seconds);
    // Drops every pending key.
    void discardKeys();
    // What a polling loop does when it found no key: sleeps until a key or a clock tick.
    void idle() { machine_.idle(); }
    // The same in a loop that only waits for a key, drawing nothing till one comes: a still
    // screen then sleeps until the key (see Machine::idleForKey).
    void idleForKey() { machine_.idleForKey(); }

    // Prints `prompt` and "? ", lets the player type a line (echoed, Backspace edits, Enter
    // ends) and moves to the next row. Returns the answer in code page 437 without its
    // leading and trailing blanks, or the text between double quotes; an answer followed by
    // more (a comma outside quotes) gets "Redo from start" and the question again.
    // `kind` tells a front end what is asked (see Answer); the PC takes any line either way.
    std::string inputLine(std::string_view prompt, Answer kind = Answer::Text);

    void beep() { machine_.beep(); }

    // Keyboard set-up: F1 to F10 deliver `text` instead of their scan codes; Ctrl+Break is
    // trapped so that it only beeps (until then it is ignored: nothing may stop the game).
    void defineFunctionKey(int number, std::string text);
    void trapBreak();

    const Display& display() const { return machine_.display; }
    // How many times printing has scrolled the screen up by a row so far: callers that must
    // find a row again after typing or printing compare two readings.
    long scrolledRows() const { return scrolledRows_; }

  private:
    void printText(std::string_view text);
    void putCharacter(std::uint8_t code);
    void lineEnd();
    void newRow();
    void scrollUp();
    std::optional<std::string> parseAnswer(const std::string& line) const;
    // The line editor: `TypedLine` is the line so far and where each character stands.
    struct TypedLine;
    std::string editLine();
    void typeCharacter(TypedLine& line, char c);
    void eraseLast(TypedLine& line);

    Machine& machine_;
    long scrolledRows_ = 0;
    // When a full line last beeped: keys typed into it faster than a beep lasts (a paste)
    // share that beep.
    double fullLineBeepSeconds_ = -beepSeconds;
};

}  // namespace brivantelo
