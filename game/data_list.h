// The game's fixed data list: the five horse names, then the letters of the finish word.
#pragma once

#include <array>
#include <string>

#include "game/texts.h"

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
    // The horses keep their names in every language; the finish word is the language's.
    void setLanguage(Language language) { language_ = language; }

  private:
    static const std::array<std::string, horseNameCount> horseNames;
    static const std::array<std::string, finishLetterCount> italianFinish;
    static const std::array<std::string, finishLetterCount> englishFinish;
    int position_ = 0;
    Language language_ = Language::Italian;
};

}  // namespace brivantelo
