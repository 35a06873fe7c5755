// The game in English on the headless machine: a whole game with every screen read as the
// players see it, and the same keys giving the same game in either language.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flow/main_flow.h"
#include "testing/game_driver.h"
#include "testing/screen_checks.h"

namespace brivantelo {
namespace {

using test::beepCount;

// A screen's rows that hold text, each as the row shows it up to its last character; every
// other row of a text screen is blank.
using ScreenRows = std::vector<std::pair<int, std::string>>;

testing::AssertionResult showsExactly(const GameDriver& driver, const ScreenRows& rows) {
    const int width = driver.machine().display.text.width;
    for (int row = 1; row <= 25; ++row) {
        std::string wanted;
        for (const auto& [number, text] : rows) {
            if (number == row) {
                wanted = text;
            }
        }
        std::string shown = driver.textAt(row, 1, width);
        // Trailing blanks are no text; a text is compared whole with everything after it.
        while (!shown.empty() && shown.back() == ' ') {
            shown.pop_back();
        }
        if (shown != wanted) {
            return testing::AssertionFailure()
                   << "row " << row << " shows \"" << shown << "\", not \"" << wanted << "\"\n"
                   << driver.screenDump();
        }
    }
    return testing::AssertionSuccess();
}

// Pieces of the Italian texts, one or more in every Italian screen: none may be left over.
constexpr std::array<std::string_view, 20> italianPieces{
    "Premi",   "tasto",    "giocator", "cavall", "punti",  "Suono",    "attivo",
    "I S T R", "Benvenut", "CHIAMI",   "favore", "LISTA",  "partenza", "Pronti",
    "Via !",   "vinto",    "verde",    "ROSSO",  "ippica", "EPICA",
};

testing::AssertionResult showsNoItalian(const GameDriver& driver) {
    for (const std::string_view piece : italianPieces) {
        if (driver.screenContains(piece)) {
            return testing::AssertionFailure() << "\"" << piece << "\" is on the screen\n"
                                               << driver.screenDump();
        }
    }
    return testing::AssertionSuccess();
}

// Waits until the program waits for a key, then reads its whole screen.
testing::AssertionResult screenIs(GameDriver& driver, const ScreenRows& rows) {
    if (auto waiting = driver.runUntilKeyWait(); !waiting) {
        return waiting;
    }
    if (auto italian = showsNoItalian(driver); !italian) {
        return italian;
    }
    return showsExactly(driver, rows);
}

// Horse 1 always draws the largest random part and the others the smallest, so it wins.
void horseOneWins(GameDriver& driver) {
    for (int step = 0; step < 100; ++step) {
        driver.machine().random.scriptOne(0.99f);
        for (int horse = 2; horse <= 5; ++horse) {
            driver.machine().random.scriptOne(0);
        }
    }
}

const ScreenRows titleScreen{
    {5, "   █████  █████  ████ ██  ██  ████  ██  ██ ██████ ██████ ██      ████"},
    {6, "   ██  ██ ██  ██  ██  ██  ██ ██  ██ ███ ██   ██   ██     ██     ██  ██"},
    {7, "   █████  █████   ██  ██  ██ ██████ ██████   ██   █████  ██     ██  ██"},
    {8, "   ██  ██ ██ ██   ██   ████  ██  ██ ██ ███   ██   ██     ██     ██  ██"},
    {9, "   █████  ██  ██ ████   ██   ██  ██ ██  ██   ██   ██████ ██████  ████"},
    {11, "                                   Off to the races"},
    {17, "                      A betting game for one to four players."},
    {18, "               Five horses, one finish line and 500 $ apiece to start with"},
    {19, "   Pick your horse, bet with your head and follow the race all the way"},
    {20, "   to the post: the winners take home six times their stake. Good luck !"},
    {23, "                          Press a key and let's begin."},
};

ScreenRows menuScreen(std::string_view sound) {
    return {
        {5, "                         $ ‼ $  B R I V A N T E L O  $ ‼ $"},
        {10, "              Press:"},
        {14, "       F1   > for the rules."},
        {16, "       F2   > to play."},
        {18, "      Esc   > to leave."},
        {22, "      S   > sound on or off."},
        {23, "      Sound   > " + std::string(sound)},
    };
}

const ScreenRows instructionsScreen{
    {4, "                B R I V A N T E L O  -  T H E   R U L E S"},
    {8, "            Welcome to the horse race that will have you trembling"},
    {9, "     right up to the very last stride !"},
    {10, "           From 1 to 4 players can take part in this merry simulation. At the"},
    {11, "     start each of you has 500 $ in your pocket, to bet on the horses as you"},
    {12, "     please: invest it wisely !"},
    {13, "           First of all I'd like to know how many of you are going to play;"},
    {14, "     then, one by one, which horse each of you is backing and how much of your"},
    {15, "     money you dare to risk on it."},
    {16, "           Answer my little quiz and then..... grab your binoculars and follow"},
    {17, "     the race !!!"},
    {20, "        N.B.: To stop the game, type '0' at any number question."},
    {23, "                          Press any key to carry on."},
};

// The betting screen with the cash list and the rows under the horse list.
ScreenRows bettingScreen(const std::string& cashList, const ScreenRows& below) {
    ScreenRows rows{
        {2, cashList},
        {7, "                     --------- THE RUNNERS ---------"},
        {9, "                            1 .  Furia d' oro"},
        {10, "                            2 .  Turbine"},
        {11, "                            3 .  Catorcione"},
        {12, "                            4 .  Speedy Gonzale"},
        {13, "                            5 .  Turbo Diesel"},
    };
    rows.insert(rows.end(), below.begin(), below.end());
    return rows;
}

const std::string adaHorse = "    Ada, which horse will you back (1-5)?";
const std::string brunoHorse = "    Bruno, which horse will you back (1-5)?";
const std::string adaStake = "    Ada, how much on Furia d' oro  ?";
const std::string brunoStake = "    Bruno, how much on Turbine       ?";
const std::string startMessage =
    "    The horses are under starter's orders. Press a key to let them go!";

// The race page's text cells: the countdown word on the first row and the finish word down
// the last column.
testing::AssertionResult coursePage(GameDriver& driver, std::string_view word) {
    if (auto shown = driver.runUntilTextAt(1, 15, word); !shown) {
        return shown;
    }
    if (auto italian = showsNoItalian(driver); !italian) {
        return italian;
    }
    const std::string_view finish = "FINISH";
    for (int letter = 0; letter < 6; ++letter) {
        const std::string shown = driver.textAt(9 + letter, 40, 1);
        if (shown != std::string(1, finish[letter])) {
            return testing::AssertionFailure()
                   << "row " << 9 + letter << " of the finish shows " << shown << "\n"
                   << driver.screenDump();
        }
    }
    if (driver.textAt(1, 25, 1) != " ") {
        return testing::AssertionFailure() << "the word runs on\n" << driver.screenDump();
    }
    return testing::AssertionSuccess();
}

// Every screen of two games in English: the title, the menu and its sound switch, the
// instructions, the registration with a name refused, the bets with answers refused, the
// race, the result, a player dropped, the next bets, the standings after a 0, then a game
// that ends broke on the game over screen, and Esc.
TEST(EnglishGame, EveryScreenIsEnglishAndEveryTextStaysInItsPlace) {
    GameDriver driver(gameProgram(Language::English));
    ASSERT_TRUE(screenIs(driver, titleScreen));
    driver.type(" ");
    ASSERT_TRUE(screenIs(driver, menuScreen("on.")));
    driver.type("s");
    ASSERT_TRUE(screenIs(driver, menuScreen("off.")));
    driver.type("S");
    ASSERT_TRUE(screenIs(driver, menuScreen("on.")));
    driver.press(Key::F1);
    ASSERT_TRUE(screenIs(driver, instructionsScreen));
    driver.type(" ");
    ASSERT_TRUE(screenIs(driver, menuScreen("on.")));

    driver.press(Key::F2);
    const std::string count = "             How many players (1-4)?";
    ASSERT_TRUE(screenIs(driver, {{10, count}}));
    EXPECT_EQ(test::cursorOf(driver).column, 38);
    driver.type("2\n");
    const std::string firstName = "         WHO ARE YOU, PLAYER 1 ?";
    ASSERT_TRUE(screenIs(driver, {{10, count + " 2"}, {12, firstName}}));
    driver.type("Elisabetta\n");
    ASSERT_TRUE(driver.runUntilTextAt(21, 18, "Names of 7 letters at most, please."));
    EXPECT_TRUE(
        showsExactly(driver, {{10, count + " 2"},
                              {12, firstName + " Elisabetta"},
                              {21, "                 Names of 7 letters at most, please."}}));
    // The message and the name are wiped, and the name is asked again where it was typed.
    ASSERT_TRUE(screenIs(driver, {{10, count + " 2"}, {12, firstName}}));
    EXPECT_EQ(test::cursorOf(driver).column, 34);
    driver.type("Ada\n");
    ASSERT_TRUE(screenIs(
        driver,
        {{10, count + " 2"}, {12, firstName + " Ada"}, {13, "         WHO ARE YOU, PLAYER 2 ?"}}));
    horseOneWins(driver);
    driver.type("Bruno\n");

    const std::string startingCash = "Ada $ 500            Bruno $ 500";
    ASSERT_TRUE(screenIs(driver, bettingScreen(startingCash, {{17, adaHorse}})));
    // A refused horse beeps and is wiped, and the question is asked again on its row.
    const std::size_t beeps = beepCount(driver);
    driver.type("9\n");
    ASSERT_TRUE(screenIs(driver, bettingScreen(startingCash, {{17, adaHorse}})));
    EXPECT_EQ(beepCount(driver), beeps + 1);
    driver.type("1\n");
    driver.type("2\n");
    ASSERT_TRUE(screenIs(
        driver, bettingScreen(startingCash,
                              {{17, adaHorse + " 1"}, {18, brunoHorse + " 2"}, {19, adaStake}})));
    driver.type("600\n");
    ASSERT_TRUE(screenIs(
        driver, bettingScreen(startingCash,
                              {{17, adaHorse + " 1"}, {18, brunoHorse + " 2"}, {19, adaStake}})));
    EXPECT_EQ(beepCount(driver), beeps + 2);
    driver.type("500\n");
    driver.type("500\n");
    ASSERT_TRUE(screenIs(driver, bettingScreen(startingCash, {{14, startMessage},
                                                              {17, adaHorse + " 1"},
                                                              {18, brunoHorse + " 2"},
                                                              {19, adaStake + " 500"},
                                                              {20, brunoStake + " 500"}})));

    driver.type(" ");
    ASSERT_TRUE(coursePage(driver, "Ready ... "));
    ASSERT_TRUE(coursePage(driver, "Go !!!!!!!"));
    const std::string winnerLine = "           And it's Furia d' oro";
    ASSERT_TRUE(driver.runUntilTextAt(13, 12, "And it's Furia d' oro  "));
    EXPECT_TRUE(showsExactly(driver, {{13, winnerLine}}));
    ASSERT_TRUE(driver.runUntilTextAt(15, 8, "Bruno"));
    EXPECT_TRUE(showsNoItalian(driver));
    EXPECT_TRUE(showsExactly(driver, {{13, winnerLine},
                                      {15, "       Bruno, you're broke  !!!!!!"},
                                      {16, "           Sorry, old friend,"},
                                      {17, "  but horses are just not your thing."},
                                      {18, "       Off home with you now."}}));

    ASSERT_TRUE(screenIs(driver, bettingScreen("Ada $ 3000", {{17, adaHorse}})));
    driver.type("0\n");
    ASSERT_TRUE(driver.runUntilTextAt(7, 20, "║     H O R S E               C A S H     ║"));
    ASSERT_TRUE(driver.runUntilKeyWait());
    EXPECT_TRUE(showsNoItalian(driver));
    EXPECT_EQ(driver.textAt(18, 1, 9), "┌───────┐");
    EXPECT_EQ(driver.textAt(19, 1, 9), "│ 3000$ │");
    EXPECT_EQ(driver.textAt(20, 1, 9), "└───────┘");
    EXPECT_EQ(driver.textAt(23, 1, 4), "Ada ");
    driver.type(" ");
    ASSERT_TRUE(screenIs(driver, menuScreen("on.")));

    driver.press(Key::F2);
    driver.type("1\n");
    driver.type("Ugo\n");
    horseOneWins(driver);
    ASSERT_TRUE(screenIs(
        driver, bettingScreen("Ugo $ 500", {{17, "    Ugo, which horse will you back (1-5)?"}})));
    driver.type("2\n500\n ");
    ASSERT_TRUE(driver.runUntilTextAt(15, 8, "Ugo, you're broke  !!!!!!"));
    ASSERT_TRUE(screenIs(driver, {
                                     {5, "╔══════════════════════════════════════╗"},
                                     {6, "║                                      ║"},
                                     {7, "║ BRILLIANT ! YOU'RE ALL IN THE RED !! ║"},
                                     {8, "║                                      ║"},
                                     {9, "╚══════════════════════════════════════╝"},
                                     {13, " Not your lucky day this time, eh ?!"},
                                     {14, " No use telling you to try the turf,"},
                                     {15, " so: TRY THE SURF !!!"},
                                 }));
    driver.type(" ");
    ASSERT_TRUE(screenIs(driver, menuScreen("on.")));
    driver.press(Key::Esc);
    EXPECT_TRUE(driver.runUntilFinished());
}

// What the game holds after each phase, and the tones it has played by then.
struct Moment {
    GamePhase ran;
    GamePhase next;
    double seconds;
    float winner;
    float playerCount;
    std::array<float, maxPlayers> cash;
    std::vector<std::array<double, 3>> tones;
    bool operator==(const Moment&) const = default;
};

// The game as gameProgram makes it, told after each phase what the state holds.
Program loggedGame(Language language, std::vector<Moment>& log) {
    return [language, &log](Machine& machine) {
        Console console(machine);
        Canvas canvas(machine);
        GameState state;
        state.setLanguage(language);
        try {
            startUp(state, console, canvas);
            runPhases(state, console, canvas, [&](GamePhase ran, GamePhase next) {
                Moment moment{
                    ran, next, machine.clock.elapsedSeconds(), state.winner, state.playerCount,
                    {},  {}};
                for (int slot = 0; slot < maxPlayers; ++slot) {
                    moment.cash[slot] = state.players[slot].cash;
                }
                for (const ToneEvent& tone : machine.sound.tones()) {
                    moment.tones.push_back(
                        {tone.startSeconds, tone.frequencyHz, tone.durationSeconds});
                }
                log.push_back(std::move(moment));
            });
        } catch (const ProgramClosed&) {
        }
    };
}

// A key, or typed text, some seconds after the one before, whatever the screen shows: the
// program gets the same keys at the same moments whatever its language, as from a recording.
struct Keystroke {
    double after;
    std::string typed;
    Key key = Key::Enter;
};

std::vector<Keystroke> twoGames() {
    std::vector<Keystroke> keys{
        {0.5, " "}, {1, "", Key::F2}, {1, "2\n"}, {1, "Elisabetta\n"}, {3, "Ada\n"}, {1, "Bruno\n"},
    };
    for (const char* horses : {"1\n3\n", "5\n2\n", "4\n4\n"}) {
        keys.insert(keys.end(), {{1, horses}, {1, "100\n100\n"}, {1, " "}, {40, ""}});
    }
    keys.insert(keys.end(), {{1, "0\n"},
                             {15, " "},
                             {1, "", Key::F2},
                             {1, "1\nUgo\n"},
                             {1, "3\n500\n"},
                             {1, " "},
                             {60, " "},
                             {2, " "},
                             {2, "", Key::Esc}});
    return keys;
}

std::vector<Moment> playedIn(Language language, const std::vector<Keystroke>& keys) {
    std::vector<Moment> log;
    GameDriver driver(loggedGame(language, log));
    for (const Keystroke& keystroke : keys) {
        driver.runFor(keystroke.after);
        if (!keystroke.typed.empty()) {
            driver.type(keystroke.typed);
        } else if (keystroke.key != Key::Enter) {
            driver.press(keystroke.key);
        }
    }
    EXPECT_TRUE(driver.runUntilFinished());
    return log;
}

TEST(EnglishGame, TheSameKeysGiveTheSameRacesWinnersAndCashInBothLanguages) {
    const std::vector<Keystroke> keys = twoGames();
    const std::vector<Moment> italian = playedIn(Language::Italian, keys);
    const std::vector<Moment> english = playedIn(Language::English, keys);
    ASSERT_EQ(italian.size(), english.size());
    for (std::size_t i = 0; i < italian.size(); ++i) {
        EXPECT_TRUE(italian[i] == english[i])
            << "after phase " << i + 1 << " at " << italian[i].seconds << " s and "
            << english[i].seconds << " s";
    }
    // The keys played whole games: three races and the standings, then a game to its end,
    // with a bet won on the way.
    int races = 0;
    bool betWon = false;
    for (std::size_t i = 1; i < italian.size(); ++i) {
        if (italian[i].ran == GamePhase::Result) {
            ++races;
            for (int slot = 0; slot < maxPlayers; ++slot) {
                betWon = betWon || italian[i].cash[slot] > italian[i - 1].cash[slot];
            }
        }
    }
    EXPECT_EQ(races, 4);
    EXPECT_TRUE(betWon);
    ASSERT_FALSE(italian.empty());
    EXPECT_EQ(italian.back().next, GamePhase::Quit);
}

// Italian is the default, through either way of choosing; a language followed as it changes
// shows in the screens that come after the change.
TEST(EnglishGame, TheLanguageChosenSetsTheScreensThatFollow) {
    for (const Program& program : {Program(runProgram), gameProgram(Language::Italian)}) {
        GameDriver driver(program);
        ASSERT_TRUE(driver.runUntilTextAt(23, 27, "Premi un tasto per iniziare."));
    }
    Language chosen = Language::Italian;
    GameDriver driver(gameProgramFollowing([&chosen] { return chosen; }));
    ASSERT_TRUE(driver.runUntilTextAt(23, 27, "Premi un tasto per iniziare."));
    chosen = Language::English;
    driver.type(" ");
    ASSERT_TRUE(screenIs(driver, menuScreen("on.")));
    chosen = Language::Italian;
    driver.press(Key::F1);
    ASSERT_TRUE(driver.runUntilTextAt(23, 27, "Premi un tasto per continuare."));
    chosen = Language::English;
    driver.type(" ");
    ASSERT_TRUE(screenIs(driver, menuScreen("on.")));
}

}  // namespace
}  // namespace brivantelo
