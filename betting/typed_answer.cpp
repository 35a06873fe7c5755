#include "betting/private/typed_answer.h"

#include <algorithm>  // for std::equal, std::min, std::max

namespace brivantelo {
namespace {

constexpr int lastScrollingRow = 24;

// How many rows the screen scrolled while the answer was typed: the smallest shift that
// brings the rows above the question and the question itself back to where they stood.
int scrolledRows(const TextScreen& before, const TextScreen& after, int questionRow,
                 int questionEnd) {
    for (int shift = 0; shift < questionRow; ++shift) {
        bool same = true;
        for (int row = 1; same && row < questionRow - shift; ++row) {
            same = after.cells[row - 1] == before.cells[row - 1 + shift];
        }
        const auto& was = before.cells[questionRow - 1];
        const auto& now = after.cells[questionRow - shift - 1];
        same = same && std::equal(was.begin(), was.begin() + (questionEnd - 1), now.begin());
        if (same) {
            return shift;
        }
    }
    // The question has scrolled off the top: ask again from the top row.
    return questionRow - 1;
}

}  // namespace

TypedAnswer readAnswer(Console& console) {
    const Display& display = console.display();
    const TextScreen before = display.text;
    const int questionRow = display.cursor.row;
    const int questionEnd = std::min(display.cursor.column, display.text.width + 1);

    TypedAnswer answer;
    answer.text = console.inputLine("");
    // Every line end that scrolls leaves the cursor on the last scrolling row.
    const int shift = display.cursor.row == lastScrollingRow
                          ? scrolledRows(before, display.text, questionRow, questionEnd)
                          : 0;
    answer.questionRow = questionRow - shift;
    answer.answerColumn = std::min(questionEnd + 2, display.text.width);
    answer.lastRow = std::max(answer.questionRow, display.cursor.row - 1);
    return answer;
}

void wipeAnswer(Console& console, const TypedAnswer& answer) {
    const int width = console.display().text.width;
    console.locate(answer.questionRow, answer.answerColumn);
    console.print({std::string(static_cast<std::size_t>(width - answer.answerColumn + 1), ' ')});
    for (int row = answer.questionRow + 1; row <= answer.lastRow; ++row) {
        console.locate(row, 1);
        console.print({std::string(static_cast<std::size_t>(width), ' ')});
    }
    console.locate(answer.questionRow, 1);
}

}  // namespace brivantelo
