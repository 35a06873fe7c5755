/*
 * Checks the timing and pitch of sounds in model time, from tune strings and single tones down to
 * the timeline's own bookkeeping. The tune tests play through a Canvas and compare the machine's
 * recorded tones with a list of notes. The timeline test drives SoundTimeline directly, and the
 * last test runs a program under GameDriver to see when each call returns.
 */
#include <gtest/gtest.h>

#include "console/canvas.h"
#include "console/sound.h"
#include "testing/game_driver.h"
#include "testing/phase_program.h"

namespace brivantelo {
namespace {

struct Note {
    double frequencyHz;
    double lengthSeconds;  // the whole note, its silent eighth included
};

// Plays `music` from model time 0 and checks every tone against `notes` and `pauses`.
void expectTune(const char* music, const std::vector<Note>& notes,
                const std::vector<std::pair<int, double>>& pausesBefore, double totalSeconds) {
    // A fresh machine starts its clock at 0, so the time elapsed after playTune is the tune's
    // whole length, final gap included.
    Machine machine;
    Canvas canvas(machine);
    canvas.playTune(music);
    EXPECT_DOUBLE_EQ(machine.clock.elapsedSeconds(), totalSeconds) << music;
    const auto& tones = machine.sound.tones();
    ASSERT_EQ(tones.size(), notes.size()) << music;
    double at = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // A pause makes no tone of its own; it is listed by the index, from 0, of the note it
        // precedes and only moves the expected start.
        for (const auto& [index, seconds] : pausesBefore) {
            if (index == static_cast<int>(i)) {
                at += seconds;
            }
        }
        EXPECT_NEAR(tones[i].startSeconds, at, 1e-12) << music << " note " << i;
        EXPECT_EQ(tones[i].frequencyHz, notes[i].frequencyHz) << music << " note " << i;
        // The tone sounds for seven eighths of its note, but the next start moves on by the full
        // length: a 0.25 s note sounds for 0.21875 s.
        EXPECT_NEAR(tones[i].durationSeconds, notes[i].lengthSeconds * 7 / 8, 1e-12);
        at += notes[i].lengthSeconds;
    }
    EXPECT_NEAR(at, totalSeconds, 1e-12);
}

TEST(Tunes, TheGameOverTune) {
    const double eighth = 0.25;
    // A whole note lasts 2 s here, so l8 is 0.25 s, l4 0.5 s and l2 1 s. The p16 adds 0.125 s
    // before the sixth note, index 5.
    expectTune("l8ggeagp16l4el8fdl2c",
               {{1568, eighth},
                {1568, eighth},
                {1319, eighth},
                {1760, eighth},
                {1568, eighth},
                {1319, 0.5},
                {1397, eighth},
                {1175, eighth},
                {1047, 1.0}},
               {{5, 0.125}}, 3.375);
}

TEST(Tunes, TheWinningTune) {
    std::vector<Note> notes = {{1568, 0.25}, {1568, 0.25}, {1568, 0.25}, {1568, 0.4}};
    for (const double f : {1319, 1397, 1568, 1319, 1397, 1568, 1319, 1397}) {
        notes.push_back({f, 0.2});
    }
    notes.push_back({1568, 2.0});
    // The p10 of 0.2 s comes before note 0 and the p12 of 2/12 s before note 1; l5 gives the 0.4 s
    // note and l10 the eight of 0.2 s.
    expectTune("p10l8gp12ggl5gl10efgefgefl1g", notes, {{0, 0.2}, {1, 2.0 / 12}},
               0.2 + 0.25 + 2.0 / 12 + 0.25 + 0.25 + 0.4 + 8 * 0.2 + 2.0);
}

// Hours of sound keep only the last minute or so: memory stays flat however long the game.
TEST(SoundTimeline, ForgetsWhatEndedLongAgoAndKeepsCounting) {
    SoundTimeline sound;
    constexpr int sounds = 100'000;
    for (int i = 0; i < sounds; ++i) {
        const double now = i * 0.5;
        sound.addTone(now, 440, 0.1);
        sound.addBeep(now);
    }
    EXPECT_EQ(sound.toneCount(), std::size_t{sounds});
    EXPECT_EQ(sound.beepCount(), std::size_t{sounds});
    // At one sound every half second a minute holds 120, so the limit is 2 * 120 + 256 = 496; the
    // 256 allows for sounds being dropped in batches.
    EXPECT_LE(sound.tones().size(), 2 * static_cast<std::size_t>(soundMemorySeconds / 0.5) + 256);
    EXPECT_LE(sound.beeps().size(), 2 * static_cast<std::size_t>(soundMemorySeconds / 0.5) + 256);
    EXPECT_EQ(sound.forgottenTones() + sound.tones().size(), std::size_t{sounds});
    // Everything of the last minute is still there.
    const double now = (sounds - 1) * 0.5;
    // Ends lie 0.5 s apart, so a later end at the front would mean that a sound from inside the
    // kept minute had been dropped.
    EXPECT_LT(sound.tones().front().endSeconds(), now - soundMemorySeconds + 0.5);
    EXPECT_DOUBLE_EQ(sound.tones().back().startSeconds, now);
    EXPECT_DOUBLE_EQ(sound.beeps().back(), now);
}

TEST(Tones, ATonesStartsWhenEarlierSoundsEndAndReturnsOnceStarted) {
    // Declared before the driver because the program writes into it by reference.
    std::vector<double> returnedAt;
    GameDriver driver(test::machineProgram([&](Machine& machine, Console&, Canvas& canvas) {
        canvas.playTone(500, 0.5f);
        returnedAt.push_back(machine.clock.elapsedSeconds());
        canvas.playTone(200, 0.5f);
        returnedAt.push_back(machine.clock.elapsedSeconds());
        canvas.playTone(10, 18.2f);  // below the lowest pitch: the lowest is played
        canvas.playTone(99999, 1);
    }));
    ASSERT_TRUE(driver.runUntilFinished());
    // Durations are given in ticks of 1/18.2 s, so 0.5 is half a tick and 18.2 is one second.
    const double tick = 1 / 18.2;
    ASSERT_EQ(returnedAt.size(), 2u);
    EXPECT_DOUBLE_EQ(returnedAt[0], 0);
    // The second call returns when its tone starts, which is when the first tone ends, half a tick
    // in.
    EXPECT_DOUBLE_EQ(returnedAt[1], 0.5 * tick);
    const auto& tones = driver.machine().sound.tones();
    ASSERT_EQ(tones.size(), 4u);
    EXPECT_DOUBLE_EQ(tones[1].startSeconds, tones[0].endSeconds());
    EXPECT_EQ(tones[2].frequencyHz, 37);
    // The looser tolerance absorbs the rounding of 18.2f to a float.
    EXPECT_NEAR(tones[2].durationSeconds, 1.0, 1e-6);
    EXPECT_EQ(tones[3].frequencyHz, 32767);
    // The last tone has started; the program does not wait for it to end.
    EXPECT_NEAR(driver.now(), tones[3].startSeconds, 1e-9);
}

}  // namespace
}  // namespace brivantelo
