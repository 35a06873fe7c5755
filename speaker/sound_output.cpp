// Where sounds go, and the speaker that plays none: the same with SDL and without.
#include "speaker/private/silent_speaker.h"
#include "speaker/speaker.h"

namespace brivantelo {
namespace {

bool set(const char* value) {
    return value != nullptr && *value != '\0';
}

}  // namespace

SoundOutput chooseSoundOutput(SoundOutput asked, const char* sshConnection, const char* sshTty) {
    if (asked != SoundOutput::Auto) {
        return asked;
    }
    return set(sshConnection) || set(sshTty) ? SoundOutput::Bell : SoundOutput::Speaker;
}

std::unique_ptr<Speaker> Speaker::silent() {
    return std::make_unique<speaker::SilentSpeaker>();
}

}  // namespace brivantelo
