// An answer typed right after a question, and where its echo stands on the screen.
#pragma once

#include <string>

#include "console/console.h"

namespace brivantelo {

// The line editor echoes whatever is typed, blanks and all, and a long line wraps onto
// further rows or scrolls the screen; a refused answer is wiped from all of it, so that the
// question can be asked again on its own row with nothing of the old answer left around.
struct TypedAnswer {
    std::string text;
    // The question's row after any scrolling the answer caused.
    int questionRow = 1;
    // The column where the typed answer begins, after the "? ".
    int answerColumn = 1;
    // The last row the echo reached (a "Redo from start" and the answer typed after it
    // included).
    int lastRow = 1;
};

// `inputLine` with an empty prompt, for a question already printed on the current row.
TypedAnswer readAnswer(Console& console);

// Blanks the echo of `answer` in the current colours, from its first column to the end of
// its row and every row after it that the echo reached, then puts the cursor at column 1 of
// the question row. The rest of a question row is blank in the screen's own colours, so
// this shows the same as blanking just the answer's characters.
void wipeAnswer(Console& console, const TypedAnswer& answer);

}  // namespace brivantelo
