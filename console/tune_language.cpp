/*
 * Turns the text of a tune into tones and silences in one pass from left to right. parseTune takes
 * a character, reads the number that may follow a command through readCount, and carries the
 * current length along for notes and pauses without a number of their own. Characters that are
 * neither commands nor notes add no sound.
 */
#include "console/tune_language.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>

#include "console/command_count.h"

namespace brivantelo {
namespace {

// The notes of the default octave, in hertz.
std::optional<double> noteFrequency(char note, int semitoneShift) {
    static constexpr double chromatic[12] = {1047, 1109, 1175, 1245, 1319, 1397,
                                             1480, 1568, 1661, 1760, 1865, 1976};
    static constexpr int semitoneOf[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (note < 'a' || note > 'g') {
        return std::nullopt;
    }
    // Adding 12 keeps the sum from going below 0 and the remainder keeps it within the octave: c
    // flat is 0 - 1 + 12 = 11, the b at 1976, and b sharp is 24 % 12 = 0, the c at 1047.
    const int semitone = (semitoneOf[note - 'a'] + semitoneShift + 12) % 12;
    return chromatic[semitone];
}

}  // namespace

std::vector<TuneSound> parseTune(std::string_view music) {
    std::vector<TuneSound> sounds;
    int length = 4;
    std::size_t position = 0;
    while (position < music.size()) {
        const char command =
            static_cast<char>(std::tolower(static_cast<unsigned char>(music[position++])));
        if (command == 'l') {
            // A length of 0 counts as 1, so the divisions of 2.0 below never meet a 0.
            length = std::max(1, readCount(music, position).value_or(length));
            continue;
        }
        if (command == 'p') {
            const int pause = std::max(1, readCount(music, position).value_or(length));
            sounds.push_back({0, 2.0 / pause});
            continue;
        }
        if (command == 'o' || command == 't') {
            readCount(music, position);
            continue;
        }
        int shift = 0;
        if (position < music.size() && (music[position] == '#' || music[position] == '+')) {
            shift = 1;
            ++position;
        } else if (position < music.size() && music[position] == '-') {
            shift = -1;
            ++position;
        }
        const auto frequency = noteFrequency(command, shift);
        if (!frequency) {
            continue;
        }
        const int noteLength = std::max(1, readCount(music, position).value_or(length));
        const double seconds = 2.0 / noteLength;
        sounds.push_back({*frequency, seconds * 7 / 8});
        sounds.push_back({0, seconds / 8});
    }
    return sounds;
}

}  // namespace brivantelo
