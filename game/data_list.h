// The game's fixed data list: the five horse names, then the letters of the finish word.
#pragma once

#include <array>
#include <string>

namespace brivantelo {

class DataList {
  public:
    // The horse names, then the letters of the finish word.
    static constexpr int horseNameCount = 5;
    static constexpr int finishLetterCount = 6;
    static constexpr int itemCount = horseNameCount + finishLetterCount;

    void rewind() { position_ = 0; }
    // The item at the read position, moving the position on; past the end it reads "".
    const std::string& readNext();

  private:
    static const std::array<std::string, itemCount> items;
    int position_ = 0;
};

}  // namespace brivantelo
