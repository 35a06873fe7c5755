// The speaker with no sound device: the game keeps its timing and nothing is heard.
#pragma once

#include "speaker/speaker.h"

namespace brivantelo::speaker {

class SilentSpeaker final : public Speaker {
  public:
    bool hasDevice() const override { return false; }
    void follow(const Machine&) override {}
};

}  // namespace brivantelo::speaker
