// Any keys at a question: the line editor and the numeric answer check never break the
// screen, and an accepted answer is what the check allows.
#include <string>

#include "betting/betting.h"
#include "console/console.h"
#include "fuzz/fuzz_keys.h"
#include "fuzz/fuzz_target.h"
#include "game/game_state.h"
#include "headless/headless_front_end.h"

using namespace brivantelo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Machine machine;
    HeadlessFrontEnd frontEnd;
    std::size_t next = 0;
    // Keys arrive while the program waits for them; once they are used up the run ends.
    frontEnd.setWaitHook([&](Machine& m, double) {
        while (next < size && m.keyboard.empty()) {
            fuzz::deliver(m, data[next++]);
        }
        if (m.keyboard.empty() && m.waitingForKey()) {
            throw ProgramClosed{};
        }
    });
    machine.attach(&frontEnd);
    Console console(machine);
    console.setWidth(next < size && data[0] % 2 == 0 ? 40 : 80);
    GameState state;
    try {
        for (;;) {
            state.answer = console.inputLine("Quanti");
            FUZZ_CHECK(state.answer.size() <= 255);
            AnswerVerdict verdict = AnswerVerdict::Invalid;
            try {
                verdict = checkNumericAnswer(state);
            } catch (const GameEnded&) {
                FUZZ_CHECK(answerValue(state.answer) == 0);
            }
            if (verdict == AnswerVerdict::Valid) {
                FUZZ_CHECK(!state.answer.empty() && state.answer.size() <= 8);
                FUZZ_CHECK(state.answer.find_first_not_of("0123456789") == std::string::npos);
            }
            const Cursor cursor = machine.display.cursor;
            FUZZ_CHECK(cursor.row >= 1 && cursor.row <= 25);
            FUZZ_CHECK(cursor.column >= 1 && cursor.column <= machine.display.text.width + 1);
        }
    } catch (const ProgramClosed&) {
    }
    return 0;
}
