// The game's fixed data list: the five horse names, then the letters of the finish word.
#pragma once

#include <array>
#include <string>

namespace brivantelo {

class DataList {
  public:
    static constexpr int itemCount = 11;

    void rewind() { position_ = 0; }
    // The item at the read position, moving the position on; past the end it reads "".
    const std::string& readNext();

  private:
    static const std::array<std::string, itemCount> items_;
    int position_ = 0;
};

}  // namespace brivantelo
