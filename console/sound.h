// The speaker's timeline: the tones and beeps the program has made, in model time, from a
// minute ago on (what ended before is forgotten, so that a long game's memory stays flat).
#pragma once

#include <cstddef>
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
// Sounds that ended longer ago than this are dropped from the timeline.
constexpr double soundMemorySeconds = 60;

class SoundTimeline {
  public:
    // Schedules a tone right after the sounds before it, or at `nowSeconds` if they have ended.
    const ToneEvent& addTone(double nowSeconds, double frequencyHz, double durationSeconds);
    // Leaves a silence in the timeline, as a tune's pauses and note gaps do.
    void addSilence(double nowSeconds, double durationSeconds);
    void addBeep(double nowSeconds);

    // When the last scheduled sound (or silence) ends.
    double endSeconds() const { return endSeconds_; }
    // The sounds kept, oldest first: the tones from number forgottenTones() on, the beeps
    // from number forgottenBeeps() on.
    const std::vector<ToneEvent>& tones() const { return tones_; }
    const std::vector<double>& beeps() const { return beeps_; }
    std::size_t forgottenTones() const { return forgottenTones_; }
    std::size_t forgottenBeeps() const { return forgottenBeeps_; }
    // How many there have been in all.
    std::size_t toneCount() const { return forgottenTones_ + tones_.size(); }
    std::size_t beepCount() const { return forgottenBeeps_ + beeps_.size(); }

    // Every sound that has ended by `seconds` is forgotten: a game played up to there at
    // once was heard by no one, and is not to be heard after it.
    void forgetEndedBy(double seconds);

  private:
    double startOfNext(double nowSeconds) const;
    void forgetOld(double nowSeconds);

    std::vector<ToneEvent> tones_;
    std::vector<double> beeps_;
    std::size_t forgottenTones_ = 0;
    std::size_t forgottenBeeps_ = 0;
    double endSeconds_ = 0;
};

}  // namespace brivantelo
