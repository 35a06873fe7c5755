// Drives a program on the headless machine from a test: type keys, let virtual time pass,
// and look at the screen cells, page pixels and tone timeline. The program runs on a stack of
// its own on the test's thread, in turns with the test, which looks only while the program
// waits.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console/machine.h"
#include "headless/headless_front_end.h"
#include "testing/fiber.h"

namespace brivantelo {

class GameDriver {
  public:
    using Condition = std::function<bool(const Machine&)>;

    // `timeOfDayAtStart` is the seconds since midnight at which the machine starts.
    explicit GameDriver(Program program, double timeOfDayAtStart = 12 * 3600.0);
    // Ends a program that is still running (it sees ProgramClosed).
    ~GameDriver();
    GameDriver(const GameDriver&) = delete;
    GameDriver& operator=(const GameDriver&) = delete;

    // Lets the program run until `condition` holds while it waits, or until it ends, or until
    // `limitSeconds` of model time have passed; fails with the screen shown otherwise.
    testing::AssertionResult runUntil(const Condition& condition, double limitSeconds = 600);
    // ... until `utf8` stands anywhere on the screen (text screen, or intact page cells).
    testing::AssertionResult runUntilText(std::string_view utf8, double limitSeconds = 600);
    // ... until `utf8` stands at that row and column.
    testing::AssertionResult runUntilTextAt(int row, int column, std::string_view utf8,
                                            double limitSeconds = 600);
    // ... until the program polls for a key and none is pending: its screen is complete.
    testing::AssertionResult runUntilKeyWait(double limitSeconds = 600);
    // ... until the program has ended.
    testing::AssertionResult runUntilFinished(double limitSeconds = 3600);
    // Lets `seconds` of model time pass (or less, if the program ends first).
    void runFor(double seconds);

    // Input, delivered as a front end would: UTF-8 characters ("\n" is Enter, "\b" is
    // Backspace, "\x1b" is Esc), keys, and Ctrl+Break.
    void type(std::string_view utf8);
    void press(Key key);
    void pressBreak();

    bool finished() const { return finished_; }
    bool waitingForKey() const { return waitingForKey_; }
    Machine& machine() { return machine_; }
    const Machine& machine() const { return machine_; }
    double now() const { return machine_.clock.elapsedSeconds(); }

    // What the screen shows, in UTF-8: one row, a stretch of it, or all 25 rows. On the
    // graphics page, rows of 40 intact text cells, other cells as '.'.
    std::string row(int row) const;
    std::string textAt(int row, int column, int length) const;
    std::string screenDump() const;
    bool screenContains(std::string_view utf8) const;

  private:
    void programMain(const Program& program);
    void onWait(Machine& machine, bool keyWait);
    void resumeGame();
    testing::AssertionResult failure(std::string_view what) const;

    Machine machine_;
    HeadlessFrontEnd frontEnd_;
    std::unique_ptr<test::Fiber> fiber_;
    bool started_ = false;
    bool finished_ = false;
    bool closing_ = false;
    bool waitingForKey_ = false;
    std::string failureText_;
    // What the program runs until, while a run call of the test is under way.
    const Condition* activeCondition_ = nullptr;
    double runDeadline_ = 0;
};

}  // namespace brivantelo
