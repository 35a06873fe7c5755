// The one way a game ends from inside a phase: an answer of 0 at a numeric question.
#pragma once

namespace brivantelo {

// Thrown by the numeric answer check when the answer's value is 0: the game ends at once, and
// the main flow, which alone catches it, goes on with EndOfGame. No step of the interrupted
// phase runs after it.
struct GameEnded {};

}  // namespace brivantelo
