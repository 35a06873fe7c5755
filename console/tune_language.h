// The tune language of playTune: notes a to g of the default octave (# or + sharpens, -
// flattens), L n for the length of the notes after it, P n for a pause; either case. O and T
// take their numbers and change nothing: the octave and the tempo stay the default ones.
#pragma once

#include <string_view>
#include <vector>

namespace brivantelo {

// One sound of a tune in the order it plays: a tone, or a silence when `frequencyHz` is 0.
struct TuneSound {
    double frequencyHz = 0;
    double seconds = 0;

    bool operator==(const TuneSound&) const = default;
};

// At 120 quarter notes a minute a note of length 1/n lasts 2/n seconds: its tone for the
// first seven eighths, then a silence for the last eighth.
std::vector<TuneSound> parseTune(std::string_view music);

}  // namespace brivantelo
