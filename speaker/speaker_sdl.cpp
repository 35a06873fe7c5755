// The speaker on SDL's audio: the callback renders from segments that the program hands it
// through a lock-free queue, so neither side ever waits for the other.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "speaker/device_lead.h"
#include "speaker/private/silent_speaker.h"
#include "speaker/private/spsc_queue.h"
#include "speaker/speaker.h"
#include "speaker/timeline_follower.h"
#include "speaker/tone_synth.h"

namespace brivantelo {
namespace {

using speaker::Segment;

// About 11 ms per callback.
constexpr int bufferSamples = 512;
// A device silent for two seconds is closed until the next sound.
constexpr std::int64_t idleSamples = 2 * speaker::sampleRate;

// Sound libraries print their complaints (ALSA one line per device it probes without a sound
// card) on stderr, where they would land on the terminal or in the user's log: stderr goes
// to /dev/null while the device is brought up or down.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

class DeviceSpeaker final : public Speaker {
  public:
    DeviceSpeaker() = default;
    DeviceSpeaker(const DeviceSpeaker&) = delete;
    DeviceSpeaker& operator=(const DeviceSpeaker&) = delete;

    bool start() {
        {
            const QuietStderr quiet;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                return false;
            }
        }
        subsystemUp_ = true;
        return openDevice();
    }

    ~DeviceSpeaker() override {
        closeDevice();
        if (subsystemUp_) {
            const QuietStderr quiet;
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    bool hasDevice() const override { return true; }
    void ignoreBeeps() { follower_.ignoreBeeps(); }

    void follow(const Machine& machine) override {
        // A device that has been silent for a while is closed, so that waiting costs no
        // audio thread; the next sound opens it again. The synth keeps its place, so the
        // timeline is tied afresh to where the device stopped.
        if (device_ == 0) {
            if (!follower_.hasPending(machine.sound) || !openDevice()) {
                return;
            }
        }
        follower_.follow(machine.sound, machine.clock.elapsedSeconds(),
                         rendered_.load(std::memory_order_acquire), leadSamples_,
                         [this](const Segment& s) { return queue_.push(s); });
        // A device opened paused gets its first sounds before it takes its first buffers: one
        // that takes several at once would otherwise have rendered them silent already.
        if (paused_ && follower_.scheduledEnd() > rendered_.load(std::memory_order_acquire)) {
            SDL_PauseAudioDevice(device_, 0);
            paused_ = false;
        } else if (paused_ && !follower_.hasPending(machine.sound)) {
            closeDevice();  // nothing audible came of it
            return;
        }
        if (!follower_.hasPending(machine.sound) &&
            rendered_.load(std::memory_order_acquire) >= follower_.scheduledEnd() + idleSamples) {
            closeDevice();
        }
    }

  private:
    bool openDevice() {
        SDL_AudioSpec want{};
        want.freq = speaker::sampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = bufferSamples;
        want.callback = &DeviceSpeaker::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // SDL converts to whatever the device takes, so the synth always sees 48 kHz mono.
        // The device stays paused until the caller has handed it its first sounds.
        {
            const QuietStderr quiet;
            device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        }
        if (device_ == 0) {
            return false;
        }
        // The device may have taken larger buffers than asked for.
        leadSamples_ = speaker::leadSamplesFor(std::max<int>(bufferSamples, have.samples));
        paused_ = true;
        return true;
    }

    // Waits for the callback under way to end; none runs after it.
    void closeDevice() {
        if (device_ != 0) {
            const QuietStderr quiet;
            SDL_CloseAudioDevice(device_);
            device_ = 0;
        }
    }

    static void SDLCALL callback(void* userdata, Uint8* stream, int bytes) {
        auto* self = static_cast<DeviceSpeaker*>(userdata);
        while (auto segment = self->queue_.front()) {
            if (!self->synth_.hasRoom(segment->voice)) {
                break;
            }
            self->synth_.schedule(*segment);
            self->queue_.pop();
        }
        self->synth_.render(reinterpret_cast<float*>(stream),
                            static_cast<std::size_t>(bytes) / sizeof(float));
        self->rendered_.store(self->synth_.position(), std::memory_order_release);
    }

    SDL_AudioDeviceID device_ = 0;
    bool subsystemUp_ = false;
    std::int64_t leadSamples_ = speaker::leadSamplesFor(bufferSamples);
    bool paused_ = true;
    speaker::ToneSynth synth_;
    speaker::SpscQueue<Segment, 4096> queue_;
    std::atomic<std::int64_t> rendered_{0};
    speaker::TimelineFollower follower_;
};

}  // namespace

std::unique_ptr<Speaker> Speaker::open(bool playBeeps) {
    auto device = std::make_unique<DeviceSpeaker>();
    if (!playBeeps) {
        device->ignoreBeeps();
    }
    if (device->start()) {
        return device;
    }
    return std::make_unique<speaker::SilentSpeaker>();
}

}  // namespace brivantelo
