/*
 * Lets a test and a program take turns on one thread and model clock. A run call sets a deadline
 * and a condition and resumes the fiber; the program then runs until one of its waits reaches
 * onWait, which either lets it go on or suspends it back to the test. Keys typed by the test go
 * into the machine's keyboard, and the screen is read from its display between turns. How the
 * program ended is kept in finished_ and failureText_, from which the run calls build their
 * results.
 */
#include "testing/game_driver.h"

#include <sstream>

#include "console/cp437.h"
#include "console/pc_colors.h"
#include "console/screen_text.h"

namespace brivantelo {
namespace {

// Whether `codes` stand at that row and column, looking at those cells alone: the test's
// condition is looked at every time the program waits.
bool codesAt(const Display& display, int row, int column, std::string_view codes) {
    // A text that would pass the end of the row never matches: with 80 columns, 5 codes at column
    // 77 need 76 + 5 = 81 cells.
    if (column < 1 || column - 1 + static_cast<int>(codes.size()) > display.columns()) {
        return false;
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (static_cast<char>(screenCode(display, row, column + static_cast<int>(i))) != codes[i]) {
            return false;
        }
    }
    return true;
}

// One byte stands for each cell, so a column's offset in the result is the column less 1, which
// UTF-8 would not keep.
std::string rowCodes(const Display& display, int row) {
    std::string codes;
    for (int column = 1; column <= display.columns(); ++column) {
        codes += static_cast<char>(screenCode(display, row, column));
    }
    return codes;
}

}  // namespace

GameDriver::GameDriver(Program program, double timeOfDayAtStart) {
    machine_.clock.setTimeOfDayAtStart(timeOfDayAtStart);
    frontEnd_.setWaitHook(
        [this](Machine& machine, double) { onWait(machine, machine.waitingForKey()); });
    machine_.attach(&frontEnd_);
    // Nothing of the program runs yet; its body starts at the first resumeGame.
    fiber_ = std::make_unique<test::Fiber>(
        [this, program = std::move(program)] { programMain(program); });
}

GameDriver::~GameDriver() {
    // A program that has started and not ended is woken to end at once (it sees
    // ProgramClosed); one that never started never runs.
    closing_ = true;
    if (started_ && !finished_) {
        // The program comes back inside onWait, which throws ProgramClosed because closing_ is
        // set; programMain catches it, and the fiber's body can finish.
        fiber_->resume();
    }
}

// The fiber's body. It turns exceptions into failureText_, because one that escaped would make
// Fiber terminate the process. ProgramClosed leaves the text empty, so it counts as a normal end.
void GameDriver::programMain(const Program& program) {
    std::string failure;
    try {
        program(machine_);
    } catch (const ProgramClosed&) {
    } catch (const BusyLoopDetected&) {
        failure = "the program polled without ever waiting (a busy loop)";
    } catch (const std::exception& error) {
        failure = std::string("the program threw: ") + error.what();
    } catch (...) {
        failure = "the program threw an unknown exception";
    }
    failureText_ = failure;
    finished_ = true;
}

void GameDriver::onWait(Machine& machine, bool keyWait) {
    // The test's condition is looked at here, on the program's stack: the program runs on
    // until it holds, and only then does the test take its turn.
    waitingForKey_ = keyWait;
    // The program goes on only while time is left and an active condition is still false. A limit
    // of 600 set at 5 s gives a deadline of 605, looked at only when the program waits.
    if (!closing_ && machine.clock.elapsedSeconds() < runDeadline_ && activeCondition_ != nullptr &&
        !(*activeCondition_)(machine)) {
        return;
    }
    fiber_->suspend();
    // Cleared only after the program is resumed, so during the test's turn the flag still tells
    // what the program is waiting for.
    waitingForKey_ = false;
    if (closing_) {
        throw ProgramClosed{};
    }
}

void GameDriver::resumeGame() {
    started_ = true;
    fiber_->resume();
}

// The condition is looked at once more after the program stops, so one that holds at the deadline
// or at the program's end still succeeds. Only its address is stored, hence the reset to null.
testing::AssertionResult GameDriver::runUntil(const Condition& condition, double limitSeconds) {
    runDeadline_ = now() + limitSeconds;
    activeCondition_ = &condition;
    resumeGame();
    activeCondition_ = nullptr;
    if (condition(machine_)) {
        return testing::AssertionSuccess();
    }
    return failure(finished() ? "the program ended first" : "model time ran out");
}

testing::AssertionResult GameDriver::runUntilText(std::string_view utf8, double limitSeconds) {
    const std::string wanted(utf8);
    auto result = runUntil([&](const Machine&) { return screenContains(wanted); }, limitSeconds);
    if (!result) {
        result << "\nwaiting for the text \"" << wanted << "\"";
    }
    return result;
}

testing::AssertionResult GameDriver::runUntilTextAt(int row, int column, std::string_view utf8,
                                                    double limitSeconds) {
    // Converted once here, so each look only compares bytes; the message below keeps the UTF-8
    // form.
    const std::string wanted = cp437::fromUtf8(utf8);
    auto result = runUntil(
        [&](const Machine& machine) { return codesAt(machine.display, row, column, wanted); },
        limitSeconds);
    if (!result) {
        result << "\nwaiting for \"" << utf8 << "\" at row " << row << ", column " << column;
    }
    return result;
}

testing::AssertionResult GameDriver::runUntilKeyWait(double limitSeconds) {
    // Pending keys rule the condition out, because the program still has input to take before it
    // really waits.
    auto result = runUntil(
        [this](const Machine& machine) { return waitingForKey_ && machine.keyboard.empty(); },
        limitSeconds);
    if (!result) {
        result << "\nwaiting for the program to wait for a key";
    }
    return result;
}

testing::AssertionResult GameDriver::runUntilFinished(double limitSeconds) {
    // The condition never holds, so runUntil always reports a failure, screen included; it is
    // replaced by success only when the program ended with no failure text.
    auto result = runUntil([this](const Machine&) { return false; }, limitSeconds);
    if (finished() && failureText_.empty()) {
        return testing::AssertionSuccess();
    }
    return result;
}

void GameDriver::runFor(double seconds) {
    // A null condition would make onWait suspend at the first wait; one that is never true keeps
    // the program going until the deadline. It must live until resumeGame returns.
    const Condition never = [](const Machine&) { return false; };
    runDeadline_ = now() + seconds;
    activeCondition_ = &never;
    resumeGame();
    activeCondition_ = nullptr;
}

void GameDriver::type(std::string_view utf8) {
    Keyboard& keyboard = machine_.keyboard;
    for (const char32_t c : cp437::decodeUtf8(utf8)) {
        switch (c) {
            case U'\n':
            case U'\r':
                // Either character presses Enter, so "\r\n" presses it twice.
                keyboard.press(Key::Enter);
                break;
            case U'\b':
                keyboard.press(Key::Backspace);
                break;
            case static_cast<char32_t>(keyChar::esc):
                keyboard.press(Key::Esc);
                break;
            case U'\t':
                keyboard.press(Key::Tab);
                break;
            default:
                // Control characters without a case above go in as raw codes, such as 0x03; the
                // rest go in as characters.
                if (c < 0x20) {
                    keyboard.typeCode(static_cast<std::uint8_t>(c));
                } else {
                    keyboard.type(c);
                }
        }
    }
}

void GameDriver::press(Key key) {
    machine_.keyboard.press(key);
}

void GameDriver::pressBreak() {
    machine_.keyboard.pressBreak();
}

std::string GameDriver::row(int row) const {
    return screenRow(machine_.display, row);
}

std::string GameDriver::textAt(int row, int column, int length) const {
    const std::string codes = rowCodes(machine_.display, row);
    // A column outside the row gives an empty string, while a length past the end is cut at the
    // end of the row.
    if (column < 1 || static_cast<std::size_t>(column - 1) >= codes.size()) {
        return {};
    }
    return cp437::toUtf8(
        codes.substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length)));
}

bool GameDriver::screenContains(std::string_view utf8) const {
    const std::string wanted = cp437::fromUtf8(utf8);
    // Rows are searched one by one, so a text that wraps onto the next row is not found.
    for (int r = 1; r <= TextScreen::rows; ++r) {
        if (rowCodes(machine_.display, r).find(wanted) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string GameDriver::screenDump() const {
    std::ostringstream out;
    const Display& display = machine_.display;
    out << (display.mode == VideoMode::Text ? "text screen" : "graphics page") << ", cursor row "
        << display.cursor.row << " column " << display.cursor.column << ", t = " << now() << " s\n";
    for (int r = 1; r <= TextScreen::rows; ++r) {
        char number[8];
        std::snprintf(number, sizeof number, "%2d|", r);
        out << number << row(r) << "|\n";
    }
    return out.str();
}

testing::AssertionResult GameDriver::failure(std::string_view what) const {
    auto result = testing::AssertionFailure();
    // The program's own failure follows the reason, as in "the program ended first: the program
    // threw: ...".
    result << what << (failureText_.empty() ? "" : ": ") << failureText_ << "\n" << screenDump();
    return result;
}

}  // namespace brivantelo
