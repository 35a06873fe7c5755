// The texts the betting tests compare the screen with.
#pragma once

#include <string>

namespace brivantelo::test {

// A row as the screen shows it: `text` and blanks to column 80.
inline std::string fullRow(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
}

// A horse or stake question up to the "? " of the line editor, after `tab` 5.
inline std::string horseQuestion(const std::string& name) {
    return "    " + name + ",su che cavallo punti (batti il numero)? ";
}

inline std::string stakeQuestion(const std::string& name, const std::string& horseName) {
    return "    " + name + ",quanto punti su " + horseName + "? ";
}

}  // namespace brivantelo::test
