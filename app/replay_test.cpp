// Whole games recorded and played back: the same keys at the same model times give the same
// game, however the front end's own clock went while it was recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "console/display_timing.h"
#include "console/run_on.h"
#include "console/screen_text.h"
#include "flow/main_flow.h"
#include "headless/headless_front_end.h"
#include "recording/recording.h"

namespace brivantelo {
namespace {

// The screen's text, and on the graphics page its pixels too.
std::string shownScreen(const Machine& machine) {
    std::string shown = screenText(machine.display);
    if (machine.display.mode == VideoMode::Graphics) {
        const auto& pixels = machine.display.page.pixels;
        shown.append(pixels.begin(), pixels.end());
    }
    return shown;
}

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

    // The program is stopped from outside once the host's clock reaches `seconds`.
    void stopAt(double seconds, Stop why) {
        stopSeconds_ = seconds;
        stopWhy_ = why;
    }

    // The screen when the program first called on it, and when it was stopped.
    std::string firstScreen;
    std::string stopScreen;
    // Told the host's time at every step, after the clock has moved.
    std::function<void(const Machine&, double hostSeconds)> onStep;

    void pump(Machine& machine) override {
        noteFirst(machine);
        host_ += step(0.0002);
        deliver(machine);
        machine.clock.advanceTo(host_);
    }

    void waitUntil(Machine& machine, double deadlineSeconds) override {
        noteFirst(machine);
        // The host's own time for the deadline: its clock may be followed from elsewhere.
        const double wait = std::max(0.0, deadlineSeconds - machine.clock.elapsedSeconds());
        const double wake = host_ + wait + step(0.004);
        const double key = next_ < script_.size() ? script_[next_].hostSeconds : wake;
        host_ = std::max(host_, std::min({wake, key, host_ + step(0.2)}));
        deliver(machine);
        machine.clock.advanceTo(host_);
        if (onStep) {
            onStep(machine, host_);
        }
        endWhenLong(machine);
    }

    std::optional<double> sleepWhileIdle(Machine& machine, double limitSeconds) override {
        if (!idleSleeps_) {
            return std::nullopt;
        }
        noteFirst(machine);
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
        endWhenLong(machine);
        return host_;
    }

    int sleeps = 0;

  private:
    double step(double most) { return std::uniform_real_distribution<double>(0, most)(random_); }

    void noteFirst(const Machine& machine) {
        if (firstScreen.empty()) {
            firstScreen = shownScreen(machine);
        }
    }

    void endWhenLong(const Machine& machine) {
        if (host_ >= stopSeconds_) {
            stopScreen = shownScreen(machine);
            throw ProgramClosed{stopWhy_};
        }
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
                } else if (c == U'\t') {
                    machine.keyboard.press(Key::Tab);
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
    double stopSeconds_ = std::numeric_limits<double>::infinity();
    Stop stopWhy_ = Stop::Closed;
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

// A game stopped in the middle and continued: the continued game starts from the very
// screen it stopped at, goes on as if it never had, and its file replays the whole game. It
// is stopped mid-race from outside (the stop line's time is where it goes on), or killed
// there (it goes on after its last key, the one that started the race), and, killed, its
// last line may be cut short.
TEST(Replay, AGameStoppedInTheMiddleGoesOnWhereItStoppedAndItsFileReplaysWhole) {
    struct Case {
        const char* what;
        bool killed;
        const char* cutLine;  // a line the kill cut short
    };
    const Case cases[] = {
        {"stopped from outside", false, ""},
        {"killed", true, ""},
        {"killed while writing", true, "1440"},
    };
    // The race starts at 10.7 s; the game is stopped 4 s into it, and the player goes on with
    // the rest of the keys once it is continued.
    const double stopSeconds = 14.7;
    const std::vector<Typed> before(oneRace.begin(), oneRace.begin() + 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingText first;
        std::string stopScreen;
        {
            Machine machine;
            machine.clock.setTimeOfDayAtStart(50000.5);
            HostLikeFrontEnd frontEnd(before, 7, true);
            frontEnd.stopAt(stopSeconds, Stop::HungUp);
            runOn(machine, frontEnd, recordedProgram(runProgram, first));
            stopScreen = frontEnd.stopScreen;
            ASSERT_FALSE(stopScreen.empty());
            if (!c.killed) {
                // The game went on unseen up to its stop: it starts there again.
                ASSERT_NE(first.text().find("\nstop "), std::string::npos) << first.text();
                ASSERT_NE(first.text().find(" hangup\n"), std::string::npos);
            }
        }
        std::string kept = first.text();
        if (c.killed) {
            kept = kept.substr(0, kept.rfind("\nstop ") + 1) + c.cutLine;
        }
        auto read = readRecording(kept);
        ASSERT_TRUE(std::holds_alternative<Recording>(read)) << kept;
        Recording recording = std::get<Recording>(std::move(read));
        EXPECT_EQ(recording.ending, c.killed ? Recording::Ending::Cut : Recording::Ending::Stopped);

        // The rest of the game, from where it goes on: Ctrl+Break in the race, 0 at the next
        // bet, a key after the standings and Esc in the menu.
        const double resumed = static_cast<double>(recording.continuePoint()) / 1000;
        std::vector<Typed> after;
        for (auto typed = oneRace.begin() + 8; typed != oneRace.end(); ++typed) {
            after.push_back({typed->hostSeconds - resumed, typed->keys});
        }
        RecordingText whole(kept);
        Machine machine;
        HostLikeFrontEnd frontEnd(after, 8, true);
        runOn(machine, frontEnd, continuedProgram(runProgram, recording, whole));
        const Played continued = outcome(machine);
        // What sounded before it went on was heard by no one then, and is not heard now.
        for (const ToneEvent& tone : continued.tones) {
            EXPECT_GT(tone.endSeconds(), resumed) << tone.startSeconds;
        }
        for (const double beep : continued.beeps) {
            EXPECT_GT(beep + beepSeconds, resumed) << beep;
        }
        if (!c.killed) {
            // Nothing is shown before the game is live again, and then the screen it stopped at.
            EXPECT_TRUE(frontEnd.firstScreen == stopScreen) << frontEnd.firstScreen.substr(0, 2000);
        }
        EXPECT_NE(continued.screen.find("Suono"), std::string::npos) << continued.screen;

        SCOPED_TRACE(whole.text());
        EXPECT_EQ(whole.text().find(recordingFormat, 1), std::string::npos);
        EXPECT_TRUE(whole.text().ends_with("\n")) << whole.text();
        EXPECT_NE(whole.text().rfind("\nend "), std::string::npos);
        const Played replayed = replay(whole.text());
        EXPECT_EQ(replayed.screen, continued.screen);
        // The tones after the game went on are those of the replay too.
        ASSERT_GE(replayed.tones.size(), continued.tones.size());
        const auto tail =
            replayed.tones.end() - static_cast<std::ptrdiff_t>(continued.tones.size());
        for (std::size_t i = 0; i < continued.tones.size(); ++i) {
            EXPECT_EQ(tail[static_cast<std::ptrdiff_t>(i)].startSeconds,
                      continued.tones[i].startSeconds);
        }
        const auto shown = [&](const std::string& wanted) {
            return std::any_of(
                replayed.screens.begin(), replayed.screens.end(),
                [&](const auto& screen) { return screen.find(wanted) != std::string::npos; });
        };
        EXPECT_TRUE(shown("Ha vinto "));
        EXPECT_TRUE(shown("C A S H"));
    }
}

// A viewer drives a replay: Space holds the model's clock until Space again, + doubles the
// pace, and Tab takes the game over where it stands. The game then goes on live with the
// player's keys, recorded into a file that has held the replayed game from its start, and
// that file replays the whole game.
TEST(Replay, AViewerPausesSpeedsUpAndTakesOverAndTheGameTakenOverReplaysWhole) {
    RecordingText original;
    {
        Machine machine;
        machine.clock.setTimeOfDayAtStart(30000.75);
        HostLikeFrontEnd frontEnd(oneRace, 11, true);
        runOn(machine, frontEnd, recordedProgram(runProgram, original));
    }
    auto read = readRecording(original.text());
    ASSERT_TRUE(std::holds_alternative<Recording>(read));

    // Host times: paused from 2 to 6 s, twice as fast from 7 s, taken over at 9 s (the model
    // at 7 s, at the horse question), then the player's own bet and the rest of a game.
    const std::vector<Typed> viewer = {
        {2.0, U" "},     {6.0, U" "},  {7.0, U"+"},    {9.0, U"\t"}, {9.5, U"3\n"},
        {10.5, U"50\n"}, {12.0, U" "}, {40.0, U"0\n"}, {50.0, U" "}, {55.0, U"\x1b"},
    };
    struct Seen {
        double model;
        ReplayStatus status;
    };
    std::vector<std::pair<double, Seen>> seen;
    Machine machine;
    HostLikeFrontEnd frontEnd(viewer, 12, true);
    frontEnd.onStep = [&](const Machine& m, double host) {
        seen.push_back({host, {m.clock.elapsedSeconds(), m.replay}});
    };
    RecordingText takenOver;
    Playback playback;
    playback.viewerControls = true;
    playback.recordInto = &takenOver;
    runOn(machine, frontEnd,
          replayedProgram(runProgram, std::get<Recording>(std::move(read)), playback));
    const Played played = outcome(machine);

    const auto at = [&](double host) {
        const auto found = std::find_if(seen.begin(), seen.end(),
                                        [&](const auto& step) { return step.first >= host; });
        return found == seen.end() ? Seen{-1, {}} : found->second;
    };
    EXPECT_EQ(at(1.0).status, (ReplayStatus{true, 1, false}));
    EXPECT_EQ(at(3.0).status, (ReplayStatus{true, 1, true}));
    EXPECT_NEAR(at(5.5).model, at(2.5).model, 0.002);
    EXPECT_NEAR(at(2.5).model, 2.0, 0.25);
    EXPECT_EQ(at(8.0).status, (ReplayStatus{true, 2, false}));
    EXPECT_NEAR(at(8.8).model - at(7.3).model, 3.0, 0.25);
    EXPECT_FALSE(at(9.3).status.replaying);
    // The player's own bet, not the recorded one: 50 $ on horse 3.
    EXPECT_NE(takenOver.text().find(" 3\n"), std::string::npos) << takenOver.text();
    EXPECT_NE(takenOver.text().find(" 5\n"), std::string::npos) << takenOver.text();
    EXPECT_NE(played.screen.find("Suono"), std::string::npos) << played.screen;

    SCOPED_TRACE(takenOver.text());
    const Played replayed = replay(takenOver.text());
    expectSameGame(played, replayed);
}

// A game played on and on stays a recording that reads: at the longest a recording may be,
// the program ends, and the last line says so.
TEST(Replay, AGameAtTheLongestARecordingMayBeEndsAndStillReads) {
    const std::string head = "brivantelo-recording 2\nstart 10:00:00.00\n1000 F2\n";
    auto read = readRecording(head);
    ASSERT_TRUE(std::holds_alternative<Recording>(read));
    Recording recording = std::get<Recording>(std::move(read));
    // As though the file held nearly the longest game already.
    recording.wholeLength = longestRecordingBytes - 400;
    Machine machine;
    HeadlessFrontEnd frontEnd;
    int keys = 0;
    frontEnd.setWaitHook([&](Machine& m, double) {
        if (m.waitingForKey() && m.keyboard.empty() && ++keys < 1000) {
            deliverKey(m.keyboard, keys % 2 == 0 ? "F1" : "Space");
        }
    });
    RecordingText whole(head);
    runOn(machine, frontEnd, continuedProgram(runProgram, recording, whole));
    EXPECT_LT(keys, 100);
    const std::string& text = whole.text();
    EXPECT_LE(text.size() - head.size(), 400U);
    EXPECT_NE(text.find("\nstop "), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(" too-long\n")) << text;
}

}  // namespace
}  // namespace brivantelo
