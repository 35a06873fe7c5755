// The speaker of a build without SDL: silent, and the game keeps its timing.
#include "speaker/private/silent_speaker.h"

namespace brivantelo {

std::unique_ptr<Speaker> Speaker::open(bool) {
    return std::make_unique<speaker::SilentSpeaker>();
}

}  // namespace brivantelo
