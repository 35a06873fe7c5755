// The game flow driven as a player drives it: title, menu, instructions, and the end of a game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "betting/betting.h"
#include "console/cp437.h"
#include "flow/screens.h"
#include "testing/phase_program.h"
#include "testing/whole_program.h"

namespace brivantelo {
namespace {

using test::beepCount;
using test::cellAt;
using test::colorsAt;
using test::reachMenu;
using test::registerPlayers;
using test::wholeProgram;

const std::string block = "█";

// Rows 5 to 9 hold the title built of blocks; the test pins its margins and colours but not its
// exact shape, and for the credits only where they start and how they are coloured.
TEST(TitleScreen, ShowsTheBlockTitleCreditsAndPrompt) {
    GameDriver driver(wholeProgram);
    ASSERT_TRUE(driver.runUntilTextAt(23, 27, "Premi un tasto per iniziare."));

    const Display& display = driver.machine().display;
    EXPECT_EQ(display.border, 10);
    for (int row = 5; row <= 9; ++row) {
        // In UTF-8 a block takes three bytes; back in code page 437 each cell is one byte, so an
        // index into the string is the column less 1.
        const std::string shown = cp437::fromUtf8(driver.row(row));
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(shown.substr(0, 3), "   ");
        // The index of the last block plus 1 is its column, so at most 77 leaves at least three
        // blank columns on the right, as on the left. A blank row would give npos + 1, which is 0,
        // and pass here; the next check catches it.
        EXPECT_LE(shown.find_last_not_of(' ') + 1, 77u);
        EXPECT_NE(shown.find('\xdb'), std::string::npos);
        EXPECT_EQ(shown.find_first_not_of(" \xdb"), std::string::npos);
        EXPECT_TRUE(colorsAt(driver, row, 1, 80, 9, 6));
    }
    EXPECT_EQ(cellAt(driver, 5, 4).character, 219);
    EXPECT_TRUE(colorsAt(driver, 11, 35, 10, 5, 2));
    EXPECT_NE(cellAt(driver, 11, 36).character, ' ');
    for (const auto& [row, column] :
         std::vector<std::pair<int, int>>{{17, 23}, {18, 16}, {19, 4}, {20, 4}}) {
        EXPECT_NE(cellAt(driver, row, column).character, ' ') << "row " << row;
        // The cell to the left still has the screen's background 6, so the credit's own background
        // 10 starts exactly at the column listed.
        EXPECT_EQ(cellAt(driver, row, column - 1).background, 6) << "row " << row;
        EXPECT_TRUE(colorsAt(driver, row, column, 20, 11, 10));
    }
    EXPECT_TRUE(colorsAt(driver, 23, 27, 28, 14, 2));
    EXPECT_TRUE(colorsAt(driver, 24, 1, 80, 9, 6));
}

// The title takes any key to the menu and nothing more, whatever the key would do there.
TEST(TitleScreen, AnyKeyLeadsToTheMenuOnly) {
    const std::vector<Key> keys{Key::F2, Key::Esc, Key::F1, Key::Enter};
    for (const Key key : keys) {
        GameDriver driver(wholeProgram);
        ASSERT_TRUE(driver.runUntilTextAt(23, 27, "Premi un tasto per iniziare."));
        driver.press(key);
        ASSERT_TRUE(driver.runUntilKeyWait());
        EXPECT_EQ(driver.textAt(23, 7, 20), "Suono   > attivo.   ") << driver.screenDump();
        // Esc is the telling case: handed on to the menu, it would end the program.
        EXPECT_FALSE(driver.finished());
    }
}

// Every poll of the title's wait draws a random number, so the player's timing moves the
// random sequence on.
TEST(TitleScreen, ThePlayersTimingMovesTheRandomSequence) {
    // Runs the title alone with the seed fixed at 1, so the number drawn after it can differ only
    // through the draws made while the key was kept waiting.
    const auto nextRandomAfterWaiting = [](double seconds) {
        float next = -1;
        GameDriver driver(test::consoleProgram([&next](Console& console, Canvas& canvas) {
            GameState state;
            canvas.randomize(1);
            showTitle(state, console, canvas);
            next = canvas.random();
        }));
        EXPECT_TRUE(driver.runUntilKeyWait());
        driver.runFor(seconds);
        driver.type(" ");
        EXPECT_TRUE(driver.runUntilFinished());
        return next;
    };
    const float afterHalfASecond = nextRandomAfterWaiting(0.5);
    // The same wait must give the same number, or the differences below would prove nothing about
    // timing.
    EXPECT_EQ(nextRandomAfterWaiting(0.5), afterHalfASecond);
    EXPECT_NE(nextRandomAfterWaiting(1.0), afterHalfASecond);
    EXPECT_NE(nextRandomAfterWaiting(1.5), afterHalfASecond);
}

TEST(Menu, ShowsEveryLineInItsColours) {
    GameDriver driver(wholeProgram);
    ASSERT_TRUE(reachMenu(driver));
    ASSERT_TRUE(driver.runUntilKeyWait());

    EXPECT_EQ(driver.textAt(5, 25, 35), " $ ‼ $  B R I V A N T E L O  $ ‼ $ ");
    // ‼ is character 19, the ornament that start-up puts in the state; the three cells of " $ "
    // before it make its column 25 + 3.
    EXPECT_EQ(cellAt(driver, 5, 28).character, 19);
    // 26 is the light green 10 plus 16 for blinking.
    EXPECT_TRUE(colorsAt(driver, 5, 25, 35, 26, 4));
    EXPECT_EQ(driver.textAt(10, 15, 6), "Premi:");
    EXPECT_TRUE(colorsAt(driver, 10, 15, 6, 10, 4));

    struct KeyLine {
        int row;
        int column;
        std::string key;
        std::string text;
    };
    // Each line is two runs of colour: the key on background 14, then its text on 4, starting
    // right after the key. For Esc at column 7 the text starts at 10.
    const std::vector<KeyLine> lines{
        {14, 8, "F1", "   > per le istruzioni."}, {16, 8, "F2", "   > per giocare."},
        {18, 7, "Esc", "   > per uscire."},       {22, 7, "S", "   > (dis)abilita il suono."},
        {23, 7, "Suono", "   > attivo.   "},
    };
    for (const KeyLine& line : lines) {
        const int keyLength = static_cast<int>(line.key.size());
        const int textLength = static_cast<int>(line.text.size());
        EXPECT_EQ(driver.textAt(line.row, line.column, keyLength + textLength),
                  line.key + line.text);
        EXPECT_TRUE(colorsAt(driver, line.row, line.column, keyLength, 10, 14));
        EXPECT_TRUE(colorsAt(driver, line.row, line.column + keyLength, textLength, 10, 4));
    }
    // The rest of the screen is cleared to background 9.
    EXPECT_EQ(cellAt(driver, 1, 1).background, 9);
    EXPECT_EQ(cellAt(driver, 24, 80).background, 9);
    // The cell just left of F1 keeps the cleared background, so the key's colour does not spill
    // over.
    EXPECT_EQ(cellAt(driver, 14, 7).background, 9);
}

TEST(Menu, SoundSwitchTogglesAndLastsThroughInstructionsAndGames) {
    GameDriver driver(wholeProgram);
    ASSERT_TRUE(reachMenu(driver));
    // Waiting for the text between presses proves each press on its own, where the quick pair
    // further down proves only their sum.
    driver.type("S");
    ASSERT_TRUE(driver.runUntilTextAt(23, 7, "Suono   > disattivo."));
    driver.type("s");
    ASSERT_TRUE(driver.runUntilTextAt(23, 7, "Suono   > attivo.   "));
    // Two quick presses leave it as it was.
    driver.type("Ss");
    ASSERT_TRUE(driver.runUntilKeyWait());
    EXPECT_EQ(driver.textAt(23, 7, 20), "Suono   > attivo.   ");

    driver.type("s");
    ASSERT_TRUE(driver.runUntilTextAt(23, 7, "Suono   > disattivo."));
    driver.press(Key::F1);
    ASSERT_TRUE(driver.runUntilTextAt(23, 27, "Premi un tasto per continuare."));
    driver.type(" ");
    ASSERT_TRUE(driver.runUntilTextAt(23, 7, "Suono   > disattivo."));

    // A game left at the number of players, and one left at the first horse question.
    driver.press(Key::F2);
    ASSERT_TRUE(driver.runUntilTextAt(10, 14, "Quanti giocatori (1-4)? "));
    // An answer of 0 ends the game and brings the menu back, which is where registerPlayers has to
    // start from.
    driver.type("0\n");
    ASSERT_TRUE(driver.runUntilTextAt(23, 7, "Suono   > disattivo."));
    ASSERT_TRUE(registerPlayers(driver, {"Ugo"}));
    ASSERT_TRUE(driver.runUntilKeyWait());
    // This 0 is given in the betting, so the way back leads through the cash standings and the
    // wait for the menu gets a higher limit.
    driver.type("0\n");
    ASSERT_TRUE(driver.runUntilTextAt(23, 7, "Suono   > disattivo.", 120));
}

// Only S, s, Esc and the characters of F1 and F2 act; Ctrl+Z and » are those characters.
TEST(Menu, KeysLeadWhereTheyShould) {
    struct Row {
        const char* what;
        std::vector<Key> keys;
        std::string typed;
        int row;
        int column;
        std::string expected;
    };
    // The typed text goes in after the keys, and each row fills one of the two or both. Start-up
    // makes F1 send character 26 and F2 character 175, so Ctrl+Z and » reach the menu as the very
    // same input.
    const std::vector<Row> rows{
        {"other keys are ignored",
         {Key::F3, Key::Enter, Key::Up, Key::Tab},
         "xZ1 0\b",
         23,
         7,
         "Suono   > attivo.   "},
        {"F1 opens the instructions", {Key::F1}, "", 4, 17, "B R I V A N T E L O"},
        {"Ctrl+Z opens the instructions", {}, "\x1a", 4, 17, "B R I V A N T E L O"},
        {"F2 starts a game", {Key::F2}, "", 10, 14, "Quanti giocatori (1-4)? "},
        {"character 175 starts a game", {}, "»", 10, 14, "Quanti giocatori (1-4)? "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GameDriver driver(wholeProgram);
        ASSERT_TRUE(reachMenu(driver));
        for (const Key key : row.keys) {
            driver.press(key);
        }
        driver.type(row.typed);
        ASSERT_TRUE(driver.runUntilKeyWait());
        EXPECT_EQ(driver.textAt(row.row, row.column, static_cast<int>(row.expected.size())),
                  row.expected)
            << driver.screenDump();
        // A key the menu does not know is dropped silently, without a beep.
        EXPECT_EQ(beepCount(driver), 0u);
    }
}

TEST(Menu, EscEndsTheProgram) {
    GameDriver driver(wholeProgram);
    ASSERT_TRUE(reachMenu(driver));
    driver.press(Key::Esc);
    EXPECT_TRUE(driver.runUntilFinished());
}

TEST(Instructions, ShowThePageAsLaidOut) {
    GameDriver driver(wholeProgram);
    ASSERT_TRUE(reachMenu(driver));
    driver.press(Key::F1);
    ASSERT_TRUE(driver.runUntilTextAt(23, 27, "Premi un tasto per continuare."));

    const std::vector<std::string> rows{
        "",
        "",
        "",
        "                B R I V A N T E L O  -  I S T R U Z I O N I",
        "",
        "",
        "",
        "            Benvenuti alla corsa   dei  cavalli  che vi fará   tremare",
        "     fino all'ultimo !",
        "           A questa divertente simulazione possono partecipare da  1 a 4",
        "     giocatori.Inizialmente il capitale a vostra disposizione sará di",
        "     500 $.Cercate di investirli bene !",
        "           All'inizio vorrei sapere quanti giocatori intendono parteci-",
        "     pare e,successivamente,su che cavallo intendono puntare e quanto",
        "     rischiano su di lui.",
        "           Rispondete al mio quiz e poi..... armatevi di binocolo e",
        "     seguite la corsa  !!!",
        "",
        "",
        "        N.B.: Per interrompere il gioco premi '0' in un input numerico.",
        "",
        "",
        "                          Premi un tasto per continuare.",
        "",
    };
    for (int row = 1; row <= 24; ++row) {
        std::string shown = driver.row(row);
        // For a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole row is
        // erased and matches the empty string.
        shown.erase(shown.find_last_not_of(' ') + 1);
        EXPECT_EQ(shown, rows[row - 1]) << "row " << row;
    }
    // The á must reach the screen as character 160 of code page 437, one cell wide.
    EXPECT_EQ(cellAt(driver, 8, 60).character, 160);
    EXPECT_TRUE(colorsAt(driver, 4, 17, 43, 11, 4));
    // Printed text, blanks of the paragraphs included, stands in its colours on red.
    for (int row = 8; row <= 17; ++row) {
        const int from = row == 8 ? 13 : 1;
        // The cells are counted in code page 437, since á takes two bytes in UTF-8 and would make
        // the row one too long. Row 8 is printed from column 13 and ends at column 70, so 70 - 13
        // + 1 gives 58 cells.
        const int length = static_cast<int>(cp437::fromUtf8(rows[row - 1]).size()) - from + 1;
        EXPECT_TRUE(colorsAt(driver, row, from, length, 10, 4));
    }
    EXPECT_TRUE(colorsAt(driver, 20, 1, 71, 14, 4));
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // The prompt of 30 characters fills columns 27 to 56 of row 23; outside it every cell
            // has to be red, blank rows included.
            if (row != 23 || column < 27 || column > 56) {
                ASSERT_EQ(cellAt(driver, row, column).background, 4) << row << "," << column;
            }
        }
    }
    EXPECT_TRUE(colorsAt(driver, 23, 27, 30, 14, 2));
    EXPECT_EQ(cellAt(driver, 1, 1).background, 4);
}

// Whatever key leaves the page, it does not act in the menu, which is drawn afresh.
TEST(Instructions, AnyKeyReturnsToAFreshMenu) {
    for (const Key key : {Key::F2, Key::F1, Key::Esc}) {
        GameDriver driver(wholeProgram);
        ASSERT_TRUE(reachMenu(driver));
        driver.press(Key::F1);
        ASSERT_TRUE(driver.runUntilTextAt(23, 27, "Premi un tasto per continuare."));
        driver.press(key);
        ASSERT_TRUE(driver.runUntilKeyWait());
        EXPECT_EQ(driver.textAt(5, 25, 35), " $ ‼ $  B R I V A N T E L O  $ ‼ $ ");
        EXPECT_EQ(driver.textAt(23, 7, 20), "Suono   > attivo.   ");
        EXPECT_EQ(cellAt(driver, 1, 1).background, 9);
        // The page's prompt stood here on background 2; a 9 shows that the menu has cleared it
        // away.
        EXPECT_EQ(cellAt(driver, 23, 27).background, 9);
        EXPECT_FALSE(driver.finished());
    }
}

// Ctrl+Break on a screen that waits for a key only beeps: the screen and the wait go on.
TEST(CtrlBreak, OnAWaitingScreenOnlyBeeps) {
    GameDriver driver(wholeProgram);
    // A failed ASSERT leaves only this lambda, so the screens after it are still tried;
    // SCOPED_TRACE names the one that failed.
    const auto pressBreakAndCompare = [&driver](const char* screen) {
        SCOPED_TRACE(screen);
        // The screen has to be at rest before it is dumped, or text still being printed would
        // count as a change made by the break.
        ASSERT_TRUE(driver.runUntilKeyWait());
        const std::string before = driver.screenDump();
        const std::size_t beeps = beepCount(driver);
        driver.pressBreak();
        driver.runFor(1.0);
        ASSERT_TRUE(driver.runUntilKeyWait());
        EXPECT_EQ(beepCount(driver), beeps + 1);
        std::string after = driver.screenDump();
        // The dump's first line tells the time.
        EXPECT_EQ(after.substr(after.find('\n')), before.substr(before.find('\n')));
    };
    ASSERT_TRUE(driver.runUntilTextAt(23, 27, "Premi un tasto per iniziare."));
    pressBreakAndCompare("title");
    driver.type(" ");
    ASSERT_TRUE(driver.runUntilTextAt(23, 7, "Suono"));
    pressBreakAndCompare("menu");
    driver.press(Key::F1);
    ASSERT_TRUE(driver.runUntilTextAt(23, 27, "Premi un tasto per continuare."));
    pressBreakAndCompare("instructions");
    driver.type(" ");
    ASSERT_TRUE(driver.runUntilTextAt(5, 25, " $ ‼ $"));
    driver.press(Key::F2);
    ASSERT_TRUE(driver.runUntilTextAt(10, 14, "Quanti giocatori (1-4)? "));
    // Here the wait is for a typed answer rather than a single key, and the break must leave the
    // question standing.
    pressBreakAndCompare("number of players");
}

// The main flow from the menu, one row per road: the keys typed, and what the player sees.
TEST(MainFlow, TransitionsFromTheMenu) {
    struct Row {
        const char* road;
        std::vector<std::string> answers;
        int row;
        int column;
        std::string expected;
    };
    // Two roads lead back to the menu: a 0 at the number of players goes straight there, while a 0
    // in the betting passes the cash standings first.
    const std::vector<Row> rows{
        {"F2, 0: back to the menu", {"0"}, 23, 7, "Suono   > attivo.   "},
        {"F2, 00000000: back to the menu", {"00000000"}, 23, 7, "Suono   > attivo.   "},
        {"F2, 2: the first name", {"2"}, 12, 10, "COME TI CHIAMI GIOC.  1 ? "},
        {"F2, 1, a name: the betting",
         {"1", "Ugo"},
         17,
         1,
         "    Ugo,su che cavallo punti (batti il numero)? "},
        {"F2, 1, a name, 0: back to the menu", {"1", "Ugo", "0"}, 23, 7, "Suono   > attivo.   "},
        {"F2, 1, a name, horse 2, 0: back to the menu",
         {"1", "Ugo", "2", "0"},
         23,
         7,
         "Suono   > attivo.   "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.road);
        GameDriver driver(wholeProgram);
        ASSERT_TRUE(reachMenu(driver));
        driver.press(Key::F2);
        for (const std::string& answer : row.answers) {
            // Each answer waits for its question, so none runs ahead of the screen it belongs to.
            ASSERT_TRUE(driver.runUntilKeyWait());
            driver.type(answer + "\n");
        }
        ASSERT_TRUE(driver.runUntilTextAt(row.row, row.column, row.expected, 120));
    }
}

// No standings follow an end at the number of players: the menu is back at once.
TEST(EndOfGame, AtTheNumberOfPlayersShowsNoStandings) {
    GameDriver driver(wholeProgram);
    ASSERT_TRUE(reachMenu(driver));
    driver.press(Key::F2);
    ASSERT_TRUE(driver.runUntilTextAt(10, 14, "Quanti giocatori (1-4)? "));
    driver.type("0\n");
    const double answeredAt = driver.now();
    ASSERT_TRUE(driver.runUntilTextAt(23, 7, "Suono   > attivo.   "));
    // The short time is the proof: the menu's text alone would appear in the end with or without
    // standings in between.
    EXPECT_LT(driver.now() - answeredAt, 0.5);
    EXPECT_EQ(driver.textAt(5, 25, 35), " $ ‼ $  B R I V A N T E L O  $ ‼ $ ");
}

// The reset at the end of a game, with the standings skipped (after the game-over screen, or
// at the number of players).
TEST(EndOfGame, ClearsNamesAndCashButKeepsTheRest) {
    // No driver is needed: with skipStandings set, endOfGame neither prints nor waits, so it can
    // be called directly on a bare machine.
    Machine machine;
    Console console(machine);
    Canvas canvas(machine);
    GameState state;
    state.skipStandings = true;
    // These values are unlike those of start-up, where the sound is -1 and the horses stand at 10,
    // so a reset of too much would show.
    state.soundOn = 0;
    state.playerCount = 2;
    state.horseX[0] = 200;
    state.horsePrevX[0] = 190;
    for (Player& player : state.players) {
        player.name = "Ugo";
        player.cash = 3000;
        player.stake = 7;
    }
    EXPECT_EQ(endOfGame(state, console, canvas), GamePhase::Menu);
    // The flag counts for one end of game only; left set, it would hide the standings of the next
    // one.
    EXPECT_FALSE(state.skipStandings);
    for (const Player& player : state.players) {
        EXPECT_EQ(player.name, "");
        EXPECT_EQ(player.cash, 500);
        EXPECT_EQ(player.stake, 7);
    }
    EXPECT_EQ(state.soundOn, 0);
    EXPECT_EQ(state.playerCount, 2);
    EXPECT_EQ(state.horseX[0], 200);
    EXPECT_EQ(state.horsePrevX[0], 190);
}

// After a game the next one starts every player at 500 again, with the names typed afresh.
TEST(EndOfGame, TheNextGameStartsAt500) {
    // runPhases starts at the title, so the test has its own loop of the same kind to enter at
    // EndOfGame with players who are already rich.
    GameDriver driver(test::consoleProgram([](Console& console, Canvas& canvas) {
        GameState state;
        startUp(state, console, canvas);
        for (Player& player : state.players) {
            player.name = "Ricco";
            player.cash = 3000;
        }
        state.skipStandings = true;
        GamePhase phase = GamePhase::EndOfGame;
        while (phase != GamePhase::Quit) {
            try {
                phase = runPhase(phase, state, console, canvas);
            } catch (const GameEnded&) {
                phase = GamePhase::EndOfGame;
            }
        }
    }));
    ASSERT_TRUE(driver.runUntilTextAt(23, 7, "Suono"));
    ASSERT_TRUE(registerPlayers(driver, {"Ugo", "Lia"}));
    // The blank after 500 is part of the check: it rules out a longer number such as 5000.
    EXPECT_EQ(driver.textAt(2, 1, 10), "Ugo $ 500 ");
    EXPECT_EQ(driver.textAt(2, 22, 10), "Lia $ 500 ");
}

TEST(StartUp, FillsTheStateAndTheScreen) {
    GameState state;
    // Values that startUp has to overwrite: the sound is off here and one player is nearly broke.
    state.soundOn = 0;
    state.players[3].cash = 1;
    std::vector<std::string> keys;
    GameDriver driver(test::consoleProgram([&](Console& console, Canvas& canvas) {
        startUp(state, console, canvas);
        keys.push_back(console.waitForKey());
        keys.push_back(console.waitForKey());
    }));
    // The program stands at its first waitForKey with startUp done, so the state it shares with
    // the test by reference can be read now.
    ASSERT_TRUE(driver.runUntilKeyWait());
    EXPECT_EQ(state.soundOn, -1);
    EXPECT_EQ(state.titleOrnament, 19);
    EXPECT_EQ(state.gallopFrame1, "dr3dl3bdl2ud3bdrdbu5bl2l2drl3dbdld2bu5ld");
    EXPECT_EQ(state.gallopFrame2, "dr3dl5ud3bdbrdbllbu5l2drl3blbul2bd2br2dbdbldbrl");
    for (int slot = 0; slot < horseCount; ++slot) {
        EXPECT_EQ(state.horseX[slot], 10);
        EXPECT_EQ(state.horsePrevX[slot], 0);
    }
    // startUp places only the first horseCount slots, so slot 5 keeps its 0.
    EXPECT_EQ(state.horseX[5], 0);
    for (const Player& player : state.players) {
        EXPECT_EQ(player.cash, 500);
    }
    EXPECT_EQ(driver.machine().display.text.width, 80);
    // F1 and F2 read as single characters from now on.
    driver.press(Key::F1);
    driver.press(Key::F2);
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_EQ(keys, (std::vector<std::string>{"\x1a", "\xaf"}));
}

TEST(StartUp, SeedAddsTheSecondsOfTheTimeOfDay) {
    // 12:34:56.5 is 45296.5 s after midnight; its seconds are 56.
    EXPECT_DOUBLE_EQ(startUpSeed(45296.5f), 56 + 45296.5);
    // 59 is the last second before the wrap. At 60.25 the whole seconds, 60, leave the remainder
    // 0, while the second term keeps its quarter.
    EXPECT_DOUBLE_EQ(startUpSeed(59.0f), 59 + 59.0);
    EXPECT_DOUBLE_EQ(startUpSeed(60.25f), 0 + 60.25);
}

}  // namespace
}  // namespace brivantelo
