// The PC speaker on today's sound devices: the one audio engine the terminal and the window
// front ends share.
#pragma once

#include <memory>

#include "console/machine.h"

namespace brivantelo {

// Where the game's sounds go: the sound device (tones and beeps), the terminal's bell (beeps
// only), or nowhere. Auto is the device, except over SSH, where the device is the remote
// machine's and nobody would hear it: then the bell.
enum class SoundOutput { Auto, Speaker, Bell, Off };

// Auto settled for a session whose environment has `sshConnection` and `sshTty` (null when
// unset).
SoundOutput chooseSoundOutput(SoundOutput asked, const char* sshConnection, const char* sshTty);

class Speaker {
  public:
    // Opens the default sound device; without one (or without SDL) the speaker stays silent
    // and the game runs on with the same timing. A front end that rings beeps itself (a
    // terminal's bell) opens it with `playBeeps` false, so that no beep sounds twice.
    static std::unique_ptr<Speaker> open(bool playBeeps = true);
    // A speaker that plays nothing (sound off, or rung elsewhere).
    static std::unique_ptr<Speaker> silent();
    virtual ~Speaker() = default;

    virtual bool hasDevice() const = 0;
    // Hands the tones and beeps that the model's timeline gained since the last call to the
    // device, placed by model time; called by a front end at every service point. Never
    // blocks.
    virtual void follow(const Machine& machine) = 0;
};

}  // namespace brivantelo
