/*
 * Reads an answer while tracking how far its echo scrolled the screen, so that a refused one can
 * be blanked and its question asked again in place.
 */
#include "betting/private/typed_answer.h"

#include <algorithm>  // for std::min, std::max

namespace brivantelo {

TypedAnswer readAnswer(Console& console) {
    const Display& display = console.display();
    const long scrolledBefore = console.scrolledRows();
    const int questionRow = display.cursor.row;
    // Taken before the input moves the cursor.
    const int questionEnd = std::min(display.cursor.column, display.text.width + 1);

    TypedAnswer answer;
    answer.text = console.inputLine("");
    // A question scrolled off the top is asked again from the top row.
    const long shift = console.scrolledRows() - scrolledBefore;
    answer.questionRow = static_cast<int>(std::max(1L, questionRow - shift));
    answer.answerColumn = std::min(questionEnd + 2, display.text.width);
    // The answer's line end leaves the cursor one row below the echo, hence the - 1.
    answer.lastRow = std::max(answer.questionRow, display.cursor.row - 1);
    return answer;
}

void wipeAnswer(Console& console, const TypedAnswer& answer) {
    const int width = console.display().text.width;
    console.locate(answer.questionRow, answer.answerColumn);
    // With 80 columns and an answer from column 41, this prints 40 blanks, up to the right edge.
    console.print({std::string(static_cast<std::size_t>(width - answer.answerColumn + 1), ' ')});
    for (int row = answer.questionRow + 1; row <= answer.lastRow; ++row) {
        console.locate(row, 1);
        console.print({std::string(static_cast<std::size_t>(width), ' ')});
    }
    console.locate(answer.questionRow, 1);
}

}  // namespace brivantelo
