#include <string>
#include <string_view>

#include "betting/betting.h"
#include "console/pc_colors.h"

namespace brivantelo {
namespace {

constexpr PcColor screenBackground = Blue;
constexpr PcColor questionForeground = Yellow;
constexpr PcColor questionBackground = LightMagenta;

constexpr int cashListRow = 2;
// The entry after player I's starts at column 22 × I: columns 1, 22, 44, 66.
constexpr int cashListStep = 22;
constexpr int horseListTitleRow = 7;
constexpr int horseListTitleColumn = 22;
// Horse k is listed on row k + 8.
constexpr int horseListRowBefore = 8;
constexpr int horseListColumn = 28;

// The horse questions stand from this row on, then the stake questions, one row each.
constexpr int firstQuestionRow = 17;
constexpr int questionColumn = 5;
// The "? " the line editor prints before the answer.
constexpr int inputMarkWidth = 2;

struct BetsTexts {
    std::string_view horseListTitle;
    // After the player's name; the stake question is followed by the horse's name.
    std::string_view horseQuestion;
    std::string_view stakeQuestion;
};

constexpr BetsTexts italianBets{
    .horseListTitle = "-------- LISTA CAVALLI --------",
    .horseQuestion = ",su che cavallo punti (batti il numero)",
    .stakeQuestion = ",quanto punti su ",
};

constexpr BetsTexts englishBets{
    .horseListTitle = "--------- THE RUNNERS ---------",
    .horseQuestion = ", which horse will you back (1-5)",
    .stakeQuestion = ", how much on ",
};

// Each text stays within its field; the questions leave room on their row for the longest
// name and the longest answer.
constexpr int longestAnswer = 8;
constexpr bool fits(const BetsTexts& texts) {
    const int room =
        questionColumn + static_cast<int>(longestName) + longestAnswer + inputMarkWidth - 1;
    return fitsField(texts.horseListTitle, italianBets.horseListTitle) &&
           fitsField(texts.horseQuestion, italianBets.horseQuestion) &&
           fitsField(texts.stakeQuestion, italianBets.stakeQuestion) &&
           room + cellCount(texts.horseQuestion) <= 80 &&
           room + cellCount(texts.stakeQuestion) + horseNameWidth <= 80;
}
static_assert(fits(italianBets));
static_assert(fits(englishBets));
static_assert(isPlainText(englishBets.horseListTitle) && isPlainText(englishBets.horseQuestion) &&
              isPlainText(englishBets.stakeQuestion));

const BetsTexts& betsTexts(const GameState& state) {
    return textsIn(state.language(), italianBets, englishBets);
}

void showCashList(const GameState& state, Console& console, int playerCount) {
    console.locate(cashListRow, 1);
    int cashListColumn = 1;
    for (int number = 1; number <= playerCount; ++number) {
        const Player& player = state.player(number);
        console.setColor(LightGreen, Red);
        console.print({Tab{cashListColumn}, player.name, " $", player.cash});
        cashListColumn = cashListStep * number;
    }
}

void showHorseList(GameState& state, Console& console) {
    console.setColor(Yellow, Red);
    console.locate(horseListTitleRow, horseListTitleColumn);
    console.println({betsTexts(state).horseListTitle});
    state.dataList.rewind();
    console.setColor(LightGreen, Brown);
    for (int horse = 1; horse <= horseCount; ++horse) {
        console.locate(horse + horseListRowBefore, horseListColumn);
        const std::string rosterEntry = state.dataList.readNext();
        console.println({horse, ".  ", rosterEntry});
    }
}

int textWidth(std::string_view text) {
    return static_cast<int>(text.size());
}

// Where a question is asked again after a refusal, and where its answer begins there.
struct ReaskPlace {
    int row = firstQuestionRow;
    int answerColumn = 1;
};

// Asks one numeric question until the typed answer passes the check and `accepts` its value,
// keeping what was typed in `answerText`; returns the value. A refused answer beeps, the
// answer's length in blanks on the screen's background goes over `place`, and the question
// is asked again from the start of that row, over what stands there.
template <typename PrintQuestion, typename Accepts>
float askNumber(GameState& state, Console& console, std::string& answerText, ReaskPlace place,
                PrintQuestion printQuestion, Accepts accepts) {
    // A question on the last scrolling row (the fourth stake of four) has been moved up by
    // its own answer's line end: the wipe and the question asked again go to the fresh row
    // there, and the refused question stays visible above it, one row higher per refusal.
    for (;;) {
        printQuestion();
        answerText = console.inputLine("", Answer::Number);
        state.answer = answerText;
        if (checkNumericAnswer(state) == AnswerVerdict::Valid) {
            const float value = answerValue(answerText);
            if (accepts(value)) {
                return value;
            }
        }
        console.beep();
        console.setColor(std::nullopt, screenBackground);
        console.locate(place.row, place.answerColumn);
        console.print({Spc{roundHalfEven(state.answerLength)}});
        console.locate(place.row, 1);
        console.setColor(std::nullopt, questionBackground);
    }
}

void askHorse(GameState& state, Console& console, int number) {
    Player& player = state.player(number);
    const std::string_view horseQuestion = betsTexts(state).horseQuestion;
    const ReaskPlace place{
        firstQuestionRow - 1 + number,
        questionColumn + textWidth(player.name) + textWidth(horseQuestion) + inputMarkWidth};
    player.horse = askNumber(
        state, console, player.horseAnswer, place,
        [&] {
            console.print({Tab{questionColumn}, player.name, horseQuestion});
        },
        [](float horse) { return horse >= 1 && horse <= horseCount; });
}

void askStake(GameState& state, Console& console, int number, int playerCount) {
    Player& player = state.player(number);
    // The name is fetched once: a refused stake asks again with the same text.
    state.dataList.rewind();
    std::string rosterEntry;
    for (int read = 1; read <= roundHalfEven(player.horse); ++read) {
        rosterEntry = state.dataList.readNext();
    }
    player.horseName = rosterEntry;
    const std::string_view stakeQuestion = betsTexts(state).stakeQuestion;
    const ReaskPlace place{firstQuestionRow - 1 + playerCount + number,
                           questionColumn + textWidth(player.name) + textWidth(stakeQuestion) +
                               textWidth(player.horseName) + inputMarkWidth};
    player.stake = askNumber(
        state, console, player.stakeAnswer, place,
        [&] {
            console.print({Tab{questionColumn}, player.name, stakeQuestion, player.horseName});
        },
        [&](float stake) { return stake <= player.cash; });
}

}  // namespace

GamePhase placeBets(GameState& state, Console& console, Canvas&) {
    const int playerCount = roundHalfEven(state.playerCount);
    console.setColor(questionForeground, screenBackground);
    console.clearScreen();
    showCashList(state, console, playerCount);
    showHorseList(state, console);

    console.setColor(questionForeground, questionBackground);
    console.locate(firstQuestionRow, 1);
    for (int number = 1; number <= playerCount; ++number) {
        askHorse(state, console, number);
    }
    for (int number = 1; number <= playerCount; ++number) {
        askStake(state, console, number, playerCount);
    }
    // Only now, so that a game ended by 0 at any question leaves every cash as it was.
    for (int number = 1; number <= playerCount; ++number) {
        Player& player = state.player(number);
        player.cash -= player.stake;
    }
    return GamePhase::Race;
}

}  // namespace brivantelo
