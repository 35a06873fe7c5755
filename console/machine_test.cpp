#include "console/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "console/canvas.h"
#include "console/console.h"
#include "console/display_timing.h"
#include "console/pc_colors.h"

namespace brivantelo {
namespace {

constexpr double never = std::numeric_limits<double>::infinity();

// A front end on a virtual clock whose input comes at scripted model times, as real input
// would: a wait ends early when a key comes. With `idleSleeps` it also sleeps while the
// program is idle, as the real front ends do, waking at the next key, the picture's next
// change by itself or the limit.
class ScriptedFrontEnd : public FrontEnd {
  public:
    ScriptedFrontEnd(std::vector<std::pair<double, char>> keys, bool idleSleeps)
        : keys_(std::move(keys)), idleSleeps_(idleSleeps) {}

    void pump(Machine& machine) override { deliver(machine); }
    // As the real front ends do, a wait also ends when the picture changes by itself.
    void waitUntil(Machine& machine, double deadlineSeconds) override {
        ++waits;
        const double now = machine.clock.elapsedSeconds();
        const double change = nextChangeByItself(machine.display, now).value_or(never);
        machine.clock.advanceTo(std::min({deadlineSeconds, nextKeySeconds(), change}));
        deliver(machine);
    }
    std::optional<double> sleepWhileIdle(Machine& machine, double limitSeconds) override {
        if (!idleSleeps_) {
            return std::nullopt;
        }
        ++sleeps;
        deliver(machine);
        const double now = machine.clock.elapsedSeconds();
        if (!machine.keyboard.empty()) {
            return now;
        }
        const double change = nextChangeByItself(machine.display, now).value_or(never);
        return std::min({limitSeconds, nextKeySeconds(), change});
    }

    int waits = 0;
    int sleeps = 0;

  private:
    double nextKeySeconds() const { return next_ < keys_.size() ? keys_[next_].first : never; }
    void deliver(Machine& machine) {
        while (next_ < keys_.size() && keys_[next_].first <= machine.clock.elapsedSeconds()) {
            machine.keyboard.typeCode(static_cast<std::uint8_t>(keys_[next_++].second));
        }
    }

    std::vector<std::pair<double, char>> keys_;
    std::size_t next_ = 0;
    bool idleSleeps_;
};

// What the program saw: every poll's model time and key, and what it drew from the clock
// and the random generator.
using Trace = std::vector<std::string>;
using Poller = std::function<void(Machine&, Console&, Canvas&, Trace&)>;

struct Outcome {
    Trace trace;
    double endSeconds = 0;
    int waits = 0;
    int sleeps = 0;
};

Outcome run(const Poller& program, const std::vector<std::pair<double, char>>& keys,
            bool idleSleeps) {
    Machine machine;
    Console console(machine);
    Canvas canvas(machine);
    ScriptedFrontEnd frontEnd(keys, idleSleeps);
    machine.attach(&frontEnd);
    Outcome result;
    program(machine, console, canvas, result.trace);
    machine.attach(nullptr);
    result.endSeconds = machine.clock.elapsedSeconds();
    result.waits = frontEnd.waits;
    result.sleeps = frontEnd.sleeps;
    return result;
}

std::string at(const Machine& machine, const std::string& what) {
    return std::to_string(machine.clock.elapsedSeconds()) + " " + what;
}

// Polls until Esc, writing down every poll and what `between` does after it; with
// `onlyForAKey` as a loop that draws nothing till a key comes says it.
Poller pollingLoop(std::function<std::string(Console&, Canvas&)> between,
                   bool onlyForAKey = false) {
    return
        [between, onlyForAKey](Machine& machine, Console& console, Canvas& canvas, Trace& trace) {
            for (;;) {
                const std::string key = console.readKey();
                trace.push_back(at(machine, "key " + key));
                trace.push_back(between(console, canvas));
                if (key == "\x1b") {
                    return;
                }
                if (key.empty() && onlyForAKey) {
                    console.idleForKey();
                } else if (key.empty()) {
                    console.idle();
                }
            }
        };
}

struct Case {
    const char* name;
    Poller program;
    // Whether the front end may sleep through the ticks: the program does nothing between
    // its polls that shows or hangs on the time.
    bool sleeps;
    // The most sleeps and waits it then takes: until each key, the blink's next change or
    // about a second; a loop that only waits for a key sleeps until the key.
    int mostWakes = 60;
};

TEST(IdleProgram, SeesTheSameKeysAtTheSameTimesWhetherTheFrontEndSleepsOrNot) {
    const std::vector<std::pair<double, char>> keys = {{0.5, 'a'}, {4.25, 's'}, {9.9, '\x1b'}};
    const Case cases[] = {
        {"only polls", pollingLoop([](Console&, Canvas&) { return ""; }), true},
        {"draws a random number per poll, as the title does",
         pollingLoop([](Console&, Canvas& canvas) { return std::to_string(canvas.random()); }),
         true},
        {"prints the same line at every poll, as the menu does",
         pollingLoop([](Console& console, Canvas&) {
             console.locate(23, 7);
             console.print({"Suono   > attivo."});
             return "";
         }),
         true},
        {"shows blinking text and only polls",
         [](Machine& machine, Console& console, Canvas& canvas, Trace& trace) {
             console.setColor(LightGreen + Blink, Red);
             console.print({"B R I V A N T E L O"});
             pollingLoop([](Console&, Canvas&) { return ""; })(machine, console, canvas, trace);
         },
         true},
        {"waits only for a key, drawing a random number per poll",
         pollingLoop([](Console&, Canvas& canvas) { return std::to_string(canvas.random()); },
                     true),
         true, 8},
        {"reads the clock at every poll", pollingLoop([](Console&, Canvas& canvas) {
             return std::to_string(canvas.clockSeconds());
         }),
         false},
        {"prints a count of its polls",
         [](Machine& machine, Console& console, Canvas& canvas, Trace& trace) {
             int polls = 0;
             pollingLoop([&polls](Console& c, Canvas&) {
                 c.locate(1, 1);
                 c.print({++polls});
                 return "";
             })(machine, console, canvas, trace);
         },
         false},
        {"waits for keys with a time limit",
         [](Machine& machine, Console& console, Canvas&, Trace& trace) {
             for (;;) {
                 const std::string key = console.waitForKeyFor(1.5);
                 trace.push_back(at(machine, "key " + key));
                 if (key == "\x1b") {
                     return;
                 }
             }
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome ticking = run(c.program, keys, false);
        const Outcome sleeping = run(c.program, keys, true);
        const auto [differs, _] = std::mismatch(sleeping.trace.begin(), sleeping.trace.end(),
                                                ticking.trace.begin(), ticking.trace.end());
        EXPECT_EQ(sleeping.trace, ticking.trace)
            << "first difference at " << (differs - sleeping.trace.begin()) << ": "
            << (differs == sleeping.trace.end() ? "(end)" : *differs);
        EXPECT_EQ(sleeping.endSeconds, ticking.endSeconds);
        EXPECT_GT(ticking.waits, 150);
        if (c.sleeps) {
            EXPECT_LT(sleeping.waits + sleeping.sleeps, c.mostWakes);
        } else {
            // Woken at every tick as without sleeping.
            EXPECT_EQ(sleeping.waits, ticking.waits);
        }
    }
}

TEST(IdleProgram, AWaitWithATimeLimitEndsOnTimeAfterASleep) {
    const Outcome sleeping = run(
        [](Machine& machine, Console& console, Canvas&, Trace& trace) {
            console.waitForKeyFor(0.3);
            trace.push_back(at(machine, "ended"));
        },
        {}, true);
    EXPECT_EQ(sleeping.trace, Trace{std::to_string(0.3) + " ended"});
    EXPECT_DOUBLE_EQ(sleeping.endSeconds, 0.3);
}

// A replay's viewer reads its speed, whether it is paused and its keys, in the language the
// game is read in; nothing while no replay is shown.
TEST(ReplayStatus, SaysTheSpeedThePauseAndTheKeysInTheViewersLanguage) {
    struct Shown {
        ReplayStatus status;
        std::string text;
    };
    const Shown cases[] = {
        {{}, ""},
        {{false, 4, true, true}, ""},
        {{true, 4, false, false},
         "Replica 4× · Spazio: pausa · +/-: velocità · Tab: gioca da qui · Esc: esci"},
        {{true, 1, true, false},
         "Replica 1× · in pausa · Spazio: pausa · +/-: velocità · Tab: gioca da qui · Esc: esci"},
        {{true, 100, false, true},
         "Replay 100× · Space: pause · +/-: speed · Tab: play from here · Esc: leave"},
        {{true, 2, true, true},
         "Replay 2× · paused · Space: pause · +/-: speed · Tab: play from here · Esc: leave"},
    };
    for (const Shown& c : cases) {
        EXPECT_EQ(replayStatusText(c.status), c.text);
    }
}

}  // namespace
}  // namespace brivantelo
