#include "game/data_list.h"

namespace brivantelo {

// Every horse name is 14 characters with its trailing blanks, so the stake question and
// the winner line keep their columns whatever the horse.
const std::array<std::string, DataList::itemCount> DataList::items{
    "Furia d' oro  ",
    "Turbine       ",
    "Catorcione    ",
    "Speedy Gonzale",
    "Turbo Diesel  ",
    "A",
    "R",
    "R",
    "I",
    "V",
    "O",
};

const std::string& DataList::readNext() {
    static const std::string pastTheEnd;
    if (position_ >= itemCount) {
        return pastTheEnd;
    }
    return items[position_++];
}

}  // namespace brivantelo
