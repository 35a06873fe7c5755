// The PC speaker on today's sound devices: the one audio engine the terminal and the window
// front ends share.
#pragma once

#include <memory>

#include "console/machine.h"

namespace brivantelo {

class Speaker {
  public:
    // Opens the default sound device; without one (or without SDL) the speaker stays silent
    // and the game runs on with the same timing. A front end that rings beeps itself (a
    // terminal's bell) opens it with `playBeeps` false, so that no beep sounds twice.
    static std::unique_ptr<Speaker> open(bool playBeeps = true);
    virtual ~Speaker() = default;

    virtual bool hasDevice() const = 0;
    // Hands the tones and beeps that the model's timeline gained since the last call to the
    // device, placed by model time; called by a front end at every service point. Never
    // blocks.
    virtual void follow(const Machine& machine) = 0;
};

}  // namespace brivantelo
