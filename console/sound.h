// The speaker's timeline: every tone and beep the program has made, in model time.
#pragma once

#include <vector>

namespace brivantelo {

struct ToneEvent {
    double startSeconds = 0;
    double frequencyHz = 0;
    double durationSeconds = 0;
    double endSeconds() const { return startSeconds + durationSeconds; }
};

// The PC's BEEP: 800 Hz for a quarter of a second.
constexpr double beepFrequencyHz = 800;
constexpr double beepSeconds = 0.25;

class SoundTimeline {
  public:
    // Schedules a tone right after the sounds before it, or at `nowSeconds` if they have ended.
    const ToneEvent& addTone(double nowSeconds, double frequencyHz, double durationSeconds);
    // Leaves a silence in the timeline, as a tune's pauses and note gaps do.
    void addSilence(double nowSeconds, double durationSeconds);
    void addBeep(double nowSeconds) { beeps_.push_back(nowSeconds); }

    // When the last scheduled sound (or silence) ends.
    double endSeconds() const { return endSeconds_; }
    const std::vector<ToneEvent>& tones() const { return tones_; }
    const std::vector<double>& beeps() const { return beeps_; }

  private:
    double startOfNext(double nowSeconds) const;

    std::vector<ToneEvent> tones_;
    std::vector<double> beeps_;
    double endSeconds_ = 0;
};

}  // namespace brivantelo
