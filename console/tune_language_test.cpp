/*
 * Feeds a table of tunes to parseTune and compares the whole list of sounds with one built from
 * the helper note and written-out pauses. The doubles are compared exactly, which works because
 * note computes them in the same order as the parser.
 */
#include "console/tune_language.h"

#include <gtest/gtest.h>

#include <vector>

namespace brivantelo {
namespace {

// A note of length 1/n: its tone for seven eighths of 2/n seconds, then the last eighth silent.
std::vector<TuneSound> note(double frequencyHz, int n) {
    const double seconds = 2.0 / n;
    return {{frequencyHz, seconds * 7 / 8}, {0, seconds / 8}};
}

TEST(TuneParsing, NotesLengthsPausesAndTheCommandsThatChangeNothing) {
    const struct {
        const char* music;
        // A note gives two sounds and a pause one, so the parts are nested here and joined into
        // one flat list before the comparison.
        std::vector<std::vector<TuneSound>> sounds;
    } cases[] = {
        {"c", {note(1047, 4)}},
        {"C D e F g A b",
         {note(1047, 4), note(1175, 4), note(1319, 4), note(1397, 4), note(1568, 4), note(1760, 4),
          note(1976, 4)}},
        {"l8gp16l2c", {note(1568, 8), {{0, 2.0 / 16}}, note(1047, 2)}},
        {"c#d-e+", {note(1109, 4), note(1109, 4), note(1397, 4)}},
        {"c-b#", {note(1976, 4), note(1047, 4)}},
        {"g2p", {note(1568, 2), {{0, 0.5}}}},
        {"l0p0c0", {{{0, 2.0}}, note(1047, 1)}},
        {"o6t200xz;c", {note(1047, 4)}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<TuneSound> expected;
        for (const auto& part : c.sounds) {
            expected.insert(expected.end(), part.begin(), part.end());
        }
        EXPECT_EQ(parseTune(c.music), expected) << c.music;
    }
}

}  // namespace
}  // namespace brivantelo
