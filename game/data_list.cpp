#include "game/data_list.h"

namespace brivantelo {

// Every horse name is 14 characters with its trailing blanks, so the stake question and
// the winner line keep their columns whatever the horse.
const std::array<std::string, DataList::horseNameCount> DataList::horseNames{
    "Furia d' oro  ", "Turbine       ", "Catorcione    ", "Speedy Gonzale", "Turbo Diesel  ",
};

// Both words run down the same six rows of the course.
const std::array<std::string, DataList::finishLetterCount> DataList::italianFinish{
    "A", "R", "R", "I", "V", "O",
};
const std::array<std::string, DataList::finishLetterCount> DataList::englishFinish{
    "F", "I", "N", "I", "S", "H",
};

const std::string& DataList::readNext() {
    static const std::string pastTheEnd;
    if (position_ >= itemCount) {
        return pastTheEnd;
    }
    const int item = position_++;
    if (item < horseNameCount) {
        return horseNames[item];
    }
    const auto& finish = language_ == Language::English ? englishFinish : italianFinish;
    return finish[item - horseNameCount];
}

}  // namespace brivantelo
