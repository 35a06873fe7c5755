// The speaker of a build without SDL: silent, and the game keeps its timing.
#include "speaker/speaker.h"

namespace brivantelo {
namespace {

class SilentSpeaker final : public Speaker {
  public:
    bool hasDevice() const override { return false; }
    void follow(const Machine&) override {}
};

}  // namespace

std::unique_ptr<Speaker> Speaker::open(bool) {
    return std::make_unique<SilentSpeaker>();
}

}  // namespace brivantelo
