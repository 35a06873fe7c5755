// Whole games recorded and played back: the same keys at the same model times give the same
// game, however the front end's own clock went while it was recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "console/display_timing.h"
#include "console/recording.h"
#include "console/run_on.h"
#include "console/screen_text.h"
#include "flow/main_flow.h"
#include "headless/headless_front_end.h"

namespace brivantelo {
namespace {

struct Typed {
    double hostSeconds;
    std::u32string keys;
};

// A front end as the real ones behave: its clock is the host's, which runs on by uneven
// steps while the program computes and overshoots every wait; keys come when they come and
// end a wait early, and now and then it wakes for nothing. With `idleSleeps` it sleeps while
// the program only polls, till a key, the picture's next change by itself or the limit, and
// leaves the key that woke it for the next pump.
class HostLikeFrontEnd : public FrontEnd {
  public:
    HostLikeFrontEnd(std::vector<Typed> script, unsigned seed, bool idleSleeps)
        : script_(std::move(script)), random_(seed), idleSleeps_(idleSleeps) {}

    void pump(Machine& machine) override {
        host_ += step(0.0002);
        deliver(machine);
        machine.clock.advanceTo(host_);
    }

    void waitUntil(Machine& machine, double deadlineSeconds) override {
        const double wake = deadlineSeconds + step(0.004);
        const double key = next_ < script_.size() ? script_[next_].hostSeconds : wake;
        host_ = std::max(host_, std::min({wake, key, host_ + step(0.2)}));
        deliver(machine);
        machine.clock.advanceTo(host_);
        endWhenLong();
    }

    std::optional<double> sleepWhileIdle(Machine& machine, double limitSeconds) override {
        if (!idleSleeps_) {
            return std::nullopt;
        }
        ++sleeps;
        host_ += step(0.0002);
        machine.clock.advanceTo(host_);
        if (deliver(machine)) {
            return host_;
        }
        // It sleeps from its own time for what is left on the model's, as the real ones do.
        const double now = machine.clock.elapsedSeconds();
        const double change = nextChangeByItself(machine.display, now).value_or(limitSeconds);
        const double wake = host_ + std::min(limitSeconds, change) - now + step(0.004);
        const double key = next_ < script_.size() ? script_[next_].hostSeconds : wake;
        host_ = std::max(host_, std::min({wake, key, host_ + step(1.5)}));
        endWhenLong();
        return host_;
    }

    int sleeps = 0;

  private:
    double step(double most) { return std::uniform_real_distribution<double>(0, most)(random_); }

    void endWhenLong() const {
        if (next_ >= script_.size() && host_ > script_.back().hostSeconds + 600) {
            throw ProgramClosed{};
        }
    }

    bool deliver(Machine& machine) {
        const std::size_t first = next_;
        while (next_ < script_.size() && script_[next_].hostSeconds <= host_) {
            for (const char32_t c : script_[next_].keys) {
                if (c == U'\x1b') {
                    machine.keyboard.press(Key::Esc);
                } else if (c == U'\n') {
                    machine.keyboard.press(Key::Enter);
                } else if (c == U'\x03') {
                    machine.keyboard.pressBreak();
                } else if (c == U'\x01') {
                    machine.keyboard.press(Key::F2);
                } else {
                    machine.keyboard.type(c);
                }
            }
            ++next_;
        }
        return next_ > first;
    }

    std::vector<Typed> script_;
    std::mt19937 random_;
    bool idleSleeps_;
    double host_ = 0;
    std::size_t next_ = 0;
};

struct Played {
    std::string screen;
    std::vector<ToneEvent> tones;
    std::vector<double> beeps;
    std::vector<std::string> screens;  // the screen at every wait, once per change
};

void watchScreens(HeadlessFrontEnd& frontEnd, Played& played) {
    frontEnd.setWaitHook([&played](Machine& machine, double) {
        std::string screen = screenText(machine.display);
        if (played.screens.empty() || played.screens.back() != screen) {
            played.screens.push_back(std::move(screen));
        }
    });
}

Played outcome(const Machine& machine) {
    return {screenText(machine.display), machine.sound.tones(), machine.sound.beeps(), {}};
}

Played replay(const std::string& text) {
    auto read = readRecording(text);
    EXPECT_TRUE(std::holds_alternative<Recording>(read));
    Machine machine;
    HeadlessFrontEnd frontEnd;
    Played screens;
    watchScreens(frontEnd, screens);
    Playback atOnce;
    atOnce.speed = 0;
    runOn(machine, frontEnd,
          replayedProgram(runProgram, std::get<Recording>(std::move(read)), atOnce));
    Played played = outcome(machine);
    played.screens = std::move(screens.screens);
    return played;
}

void expectSameGame(const Played& played, const Played& replayed) {
    EXPECT_EQ(replayed.screen, played.screen);
    ASSERT_EQ(replayed.tones.size(), played.tones.size());
    for (std::size_t i = 0; i < played.tones.size(); ++i) {
        EXPECT_EQ(replayed.tones[i].startSeconds, played.tones[i].startSeconds);
        EXPECT_EQ(replayed.tones[i].frequencyHz, played.tones[i].frequencyHz);
    }
    EXPECT_EQ(replayed.beeps, played.beeps);
}

// One player bets on a horse, sees the race, stops at the next bet and goes back to the
// menu; Ctrl+Break during the race and a character the PC lacks only beep.
const std::vector<Typed> oneRace = {
    {1.37, U"x"},    {2.5, U"\x01"}, {3.05, U"1\n"},  {3.2, U"€"},
    {4.1, U"Ugo\n"}, {7.3, U"2\n"},  {8.2, U"100\n"}, {10.7, U" "},
    {18.4, U"\x03"}, {40.0, U"0\n"}, {49.0, U" "},    {52.6, U"\x1b"},
};

TEST(Replay, AGameRecordedOnAHostClockPlaysBackTheSameOnAVirtualOne) {
    for (const unsigned seed : {1U, 2U, 3U, 4U, 5U, 6U}) {
        // Half the games are recorded by a front end that sleeps while the program only polls.
        const bool idleSleeps = seed % 2 == 0;
        SCOPED_TRACE(idleSleeps ? "sleeping while idle" : "waking at every poll");
        Machine machine;
        machine.clock.setTimeOfDayAtStart(43200.123456 + seed);
        HostLikeFrontEnd frontEnd(oneRace, seed, idleSleeps);
        RecordingText recording;
        runOn(machine, frontEnd, recordedProgram(runProgram, recording));
        if (idleSleeps) {
            EXPECT_GT(frontEnd.sleeps, 20);
        }
        const Played played = outcome(machine);
        EXPECT_NE(played.screen.find("Suono"), std::string::npos) << played.screen;
        EXPECT_GT(played.tones.size(), 20U);
        EXPECT_GE(played.beeps.size(), 2U);
        SCOPED_TRACE(recording.text());
        expectSameGame(played, replay(recording.text()));
    }
}

// A game recorded in a terminal and kept: Ugo stakes 100 $ on horse 3, Turbo Diesel wins,
// and at the next bet Ugo ends the game; the standings show the 400 $ left, then Esc in the
// menu ends the program, and the replay with it.
TEST(Replay, AKeptRecordingPlaysToTheSameWinnerAndCash) {
    std::ifstream in(BRIVANTELO_KEPT_RECORDING);
    ASSERT_TRUE(in) << BRIVANTELO_KEPT_RECORDING;
    std::ostringstream text;
    text << in.rdbuf();
    const Played played = replay(text.str());
    const auto shown = [&](const std::vector<std::string>& texts) {
        return std::any_of(played.screens.begin(), played.screens.end(), [&](const auto& screen) {
            return std::all_of(texts.begin(), texts.end(), [&](const std::string& wanted) {
                return screen.find(wanted) != std::string::npos;
            });
        });
    };
    EXPECT_TRUE(shown({"Ha vinto Turbo Diesel"}));
    EXPECT_TRUE(shown({"C A S H", "│ 400$ │", "\nUgo "}));
    EXPECT_NE(played.screen.find("Suono   > attivo."), std::string::npos) << played.screen;
}

}  // namespace
}  // namespace brivantelo
