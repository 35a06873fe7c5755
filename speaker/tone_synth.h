// The speaker's sound, sample by sample: a band-limited square wave per voice, placed on a
// 64-bit sample clock. Shared by the sound device's callback and the offline renderer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brivantelo::speaker {

constexpr int sampleRate = 48000;
// The PC's timer divides this clock by a whole number to make the speaker's tone.
constexpr double timerClockHz = 1193182;
// Tones whose pitch reaches this are above hearing and near what the samples can carry;
// they stay silent.
constexpr double highestAudibleHz = 20000;
// The loudest a single voice gets: with the ringing of its band-limited edges the
// square stays under half of full scale.
constexpr float toneAmplitude = 0.36F;
// Tones start and stop with a short raised-cosine ramp, so no boundary clicks.
constexpr int rampSamples = 48;

// The pitch the PC's timer actually makes for a requested frequency.
double quantisedFrequency(double frequencyHz);

// Model time as a position on the sample clock. Every boundary is taken from absolute time,
// so the rounding of one tone never carries into the next and long sequences never drift.
std::int64_t sampleAt(double seconds);

enum class Voice : std::uint8_t { Tone, Beep };

// One sound on the sample clock: [startSample, endSample).
struct Segment {
    std::int64_t startSample = 0;
    std::int64_t endSample = 0;
    double frequencyHz = 0;
    Voice voice = Voice::Tone;
};

// Renders scheduled segments in order. Each edge of the square wave is a band-limited step
// (a windowed sinc's integral), so no harmonic folds back below the Nyquist limit; the
// wave is worked out `blepHalfWidth` samples ahead of what is handed out. It never
// allocates after construction, so the audio callback may own one.
class ToneSynth {
  public:
    explicit ToneSynth(std::size_t capacityPerVoice = 4096);

    // Segments of one voice come in order of their starts; a beep that overlaps the one
    // before lengthens it. False when the voice's store is full (nothing is kept).
    bool schedule(const Segment& segment);
    bool hasRoom(Voice voice) const;

    // The next `count` samples from `position()` on, mono, in [-1, 1].
    void render(float* out, std::size_t count);
    std::int64_t position() const { return position_; }

    static constexpr int blepHalfWidth = 16;

  private:
    // The segments of one voice and the oscillator that plays them; the phase runs on across
    // tones so a change of pitch never breaks the wave.
    class Track {
      public:
        explicit Track(std::size_t capacity) : ring_(capacity) {}
        bool push(const Segment& segment);
        bool full() const { return count_ == ring_.size(); }
        bool empty() const { return count_ == 0; }
        // The state of this voice at sample n.
        struct State {
            float gate = 0;      // how open the voice is, 0 to 1
            float level = 0;     // the square's naive level, +1 or -1
            float step = 0;      // an edge since sample n - 1: its height ...
            double edgeAge = 0;  // ... and how long before n it happened, in samples
        };
        State next(std::int64_t n);

      private:
        const Segment& at(std::size_t i) const { return ring_[(head_ + i) % ring_.size()]; }
        Segment& at(std::size_t i) { return ring_[(head_ + i) % ring_.size()]; }

        std::vector<Segment> ring_;
        std::size_t head_ = 0;
        std::size_t count_ = 0;
        std::int64_t previousEnd_ = INT64_MIN;
        double phase_ = 0;
        float level_ = 1;
    };

    void addEdge(std::int64_t n, double edgeAge, float height);
    bool silent() const;

    Track tones_;
    Track beeps_;
    std::int64_t position_ = 0;
    // The samples still being built, indexed by sample number modulo the size.
    std::array<float, 64> pending_{};
    // The DC blocker's memory.
    double lastInput_ = 0;
    double lastOutput_ = 0;
};

}  // namespace brivantelo::speaker
