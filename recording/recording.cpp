#include "recording/recording.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "console/clock.h"
#include "console/cp437.h"
#include "console/run_on.h"

namespace brivantelo {
namespace {

// The beeps the machine serves between two steps of the program.
constexpr std::string_view breakName = "Ctrl+Break";
constexpr std::string_view refusedName = "Refused";
constexpr std::string_view spaceName = "Space";
constexpr std::string_view ctrlPrefix = "Ctrl+";
constexpr std::string_view codePrefix = "Code+";
// A character no code page holds: the keyboard refuses it with a beep.
constexpr char32_t refusedCharacter = 0xFFFF;

constexpr long long hundredthsPerDay = 8'640'000;

// The text a key gives on a keyboard with these function key definitions.
std::string textOf(const Keyboard& keyboard, Key key) {
    Keyboard probe = keyboard;
    probe.listen(nullptr);
    probe.clear();
    probe.press(key);
    return probe.take();
}

// A single character's name, by its code.
std::string codeName(std::uint8_t code) {
    if (code == ' ') {
        return std::string(spaceName);
    }
    if (code < ' ') {
        return std::string(ctrlPrefix) + static_cast<char>('@' + code);
    }
    const char32_t glyph = cp437::glyphOf(code);
    if (cp437::fromUnicode(glyph) != code) {
        return std::string(codePrefix) + std::to_string(code);
    }
    std::string utf8;
    cp437::appendUtf8(utf8, glyph);
    return utf8;
}

// The code of a single character's name.
std::optional<std::uint8_t> codeOf(std::string_view name) {
    if (name == spaceName) {
        return ' ';
    }
    if (name.size() == ctrlPrefix.size() + 1 && name.starts_with(ctrlPrefix)) {
        const char c = name.back();
        if (c >= 'A' && c <= '_') {
            return static_cast<std::uint8_t>(c - '@');
        }
        return std::nullopt;
    }
    if (name.starts_with(codePrefix)) {
        int code = 0;
        const char* first = name.data() + codePrefix.size();
        const char* last = name.data() + name.size();
        const auto [end, error] = std::from_chars(first, last, code);
        if (error != std::errc() || end != last || first == last || code < 1 || code > 255) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(code);
    }
    const std::u32string characters = cp437::decodeUtf8(name);
    if (characters.size() != 1) {
        return std::nullopt;
    }
    const auto code = cp437::fromUnicode(characters.front());
    if (!code || *code <= ' ' || codeName(*code) != name) {
        return std::nullopt;
    }
    return code;
}

}  // namespace

std::string quotedText(std::string_view text) {
    constexpr std::size_t longest = 24;
    std::string out;
    for (const char c : text.substr(0, longest)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= ' ' && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            constexpr std::string_view hex = "0123456789abcdef";
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return text.size() > longest ? out + "..." : out;
}

namespace {

// Digits only, as a whole number that fits.
std::optional<long long> numberOf(std::string_view text) {
    if (text.empty() || text.size() > 15) {
        return std::nullopt;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

// "hh:mm:ss.cc" as hundredths of a second since midnight.
std::optional<long long> timeOfDayOf(std::string_view text) {
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') {
        return std::nullopt;
    }
    const auto part = [&](std::size_t at) { return numberOf(text.substr(at, 2)); };
    const auto hours = part(0);
    const auto minutes = part(3);
    const auto seconds = part(6);
    const auto hundredths = part(9);
    if (!hours || !minutes || !seconds || !hundredths || *hours > 23 || *minutes > 59 ||
        *seconds > 59) {
        return std::nullopt;
    }
    return ((*hours * 60 + *minutes) * 60 + *seconds) * 100 + *hundredths;
}

std::string timeOfDayText(long long hundredths) {
    const auto two = [](long long value) {
        return std::string{static_cast<char>('0' + value / 10 % 10),
                           static_cast<char>('0' + value % 10)};
    };
    return two(hundredths / 360000) + ":" + two(hundredths / 6000 % 60) + ":" +
           two(hundredths / 100 % 60) + "." + two(hundredths % 100);
}

std::string headerLine() {
    return std::string(recordingFormat) + " " + std::to_string(recordingVersion);
}

constexpr std::array<std::pair<Stop, std::string_view>, 7> stopWords{{
    {Stop::Closed, "closed"},
    {Stop::HungUp, "hangup"},
    {Stop::Terminated, "terminated"},
    {Stop::ReplayStopped, "replay-stopped"},
    {Stop::ReplayEnded, "replay-ended"},
    {Stop::InputEnded, "input-ended"},
    {Stop::TooLong, "too-long"},
}};

// A stop line's word: a few small letters and dashes, so that a later version's words read.
bool isStopWord(std::string_view word) {
    return !word.empty() && word.size() <= 24 && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || c == '-';
    });
}

// Turns the pacing on for a run, with the timed waits of that version of the recording, and
// both back on every way out.
class PacedClock {
  public:
    explicit PacedClock(Clock& clock, int version = recordingVersion)
        : clock_(clock), waitsBefore_(clock.timedWaits()) {
        clock_.pace();
        clock_.limitTo(clock_.elapsedSeconds());
        clock_.setTimedWaits(version < 2 ? Clock::TimedWaits::Exact : Clock::TimedWaits::Ticks);
    }
    ~PacedClock() {
        clock_.unpace();
        clock_.setTimedWaits(waitsBefore_);
    }
    PacedClock(const PacedClock&) = delete;
    PacedClock& operator=(const PacedClock&) = delete;

  private:
    Clock& clock_;
    Clock::TimedWaits waitsBefore_;
};

// Writes what the program takes into a recording, from `start` on, and how it ended.
//
// A recording stays one that reads: past its bounds of length and time it takes no more
// lines but the last one, for which room is kept, and the program is to end (see full()).
class Recorder {
  public:
    // `kept`: the bytes the writer holds already.
    Recorder(Machine& machine, RecordingWriter& writer, std::size_t kept = headerLine().size() + 1)
        : machine_(machine), writer_(writer), written_(kept) {}
    ~Recorder() { machine_.keyboard.listen(nullptr); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The start line; the start is kept to the hundredth, so that the program starts from
    // the very time written.
    void writeStart() {
        const long long start =
            std::llround(machine_.clock.timeOfDayAtStart() * 100) % hundredthsPerDay;
        machine_.clock.setTimeOfDayAtStart(static_cast<double>(start) / 100.0);
        write("start " + timeOfDayText(start));
    }

    // Where a recording comes to its bound of time: no sleep of the program goes past it, so
    // that the polls slept through, which write nothing, never take it past the room kept.
    static double latestSleepSeconds() {
        return millisecondsToSeconds(latestRecordedMilliseconds - boundRoomMilliseconds);
    }

    // Whether the recording has come to its bounds: the program is to end now.
    bool full() const {
        return full_ || wholeMilliseconds(machine_.clock.elapsedSeconds()) >=
                            latestRecordedMilliseconds - boundRoomMilliseconds;
    }

    void start() {
        machine_.keyboard.listen([this](const std::string& key, int breaks, int refusals) {
            if (const auto name = keyName(machine_.keyboard, key)) {
                line(*name);
            }
            for (int i = 0; i < breaks; ++i) {
                line(breakName);
            }
            for (int i = 0; i < refusals; ++i) {
                line(refusedName);
            }
        });
    }

    // An end line when the program ended by itself, a stop line when it was stopped.
    void finish(std::optional<Stop> stopped, int version) {
        machine_.keyboard.listen(nullptr);
        const long long now = std::min(wholeMilliseconds(machine_.clock.elapsedSeconds()),
                                       latestRecordedMilliseconds);
        // Version 1 knows no stop lines.
        if (stopped && version >= 2) {
            writer_.writeLine(stopLine(now, *stopped));
        } else {
            writer_.writeLine("end " + std::to_string(now));
        }
    }

  private:
    // Room kept at the bounds for the last line, and for the keys a program takes before it
    // next gives way.
    static constexpr std::size_t boundRoomBytes = 256;
    static constexpr long long boundRoomMilliseconds = 60'000;

    void line(std::string_view name) {
        const long long now = wholeMilliseconds(machine_.clock.elapsedSeconds());
        if (now > latestRecordedMilliseconds - boundRoomMilliseconds / 2) {
            full_ = true;
            return;
        }
        write(std::to_string(now) + " " + std::string(name));
    }

    void write(const std::string& text) {
        if (written_ + text.size() + 1 > longestRecordingBytes - boundRoomBytes) {
            full_ = true;
            return;
        }
        written_ += text.size() + 1;
        writer_.writeLine(text);
    }

    Machine& machine_;
    RecordingWriter& writer_;
    std::size_t written_;
    bool full_ = false;
};

// Notes how the program was stopped from outside, on its way out.
template <typename Step>
auto notingStop(std::optional<Stop>& stopped, const Step& step) {
    try {
        return step();
    } catch (const ProgramClosed& closed) {
        stopped = closed.why;
        throw;
    }
}

// Records what the program takes while it is played: paced time, and every key by name.
// With a clock that follows the front end's from where a replay left it, the front end's
// times are turned into the model's.
class RecordingFrontEnd : public FrontEnd {
  public:
    explicit RecordingFrontEnd(FrontEnd& inner) : inner_(inner) {}

    // The program ends once `recorder` has come to the bounds of a recording.
    void endWhenFull(const Recorder* recorder) { recorder_ = recorder; }

    void pump(Machine& machine) override {
        notingStop(stopped, [&] {
            endIfFull();
            machine.clock.limitTo(machine.clock.elapsedSeconds());
            inner_.pump(machine);
        });
    }

    void waitUntil(Machine& machine, double deadlineSeconds) override {
        notingStop(stopped, [&] {
            endIfFull();
            wait(machine, deadlineSeconds);
        });
    }

    // The front end sleeps on its own clock while the model's stays where it slept from; the
    // machine then runs the polls slept through, in whole milliseconds, up to the time woken
    // at, and the poll that holds it goes on in waitUntil above, which ends it for the input
    // that woke it or at its end as any other.
    std::optional<double> sleepWhileIdle(Machine& machine, double limitSeconds) override {
        return notingStop(stopped, [&]() -> std::optional<double> {
            Clock& clock = machine.clock;
            const double start = clock.elapsedSeconds();
            clock.limitTo(start);
            limitSeconds = std::min(limitSeconds, std::max(start, Recorder::latestSleepSeconds()));
            const auto woke = inner_.sleepWhileIdle(machine, limitSeconds);
            if (!woke) {
                return std::nullopt;
            }
            const double modelWoke = clock.modelSecondsAt(*woke);
            return std::max(start, floorToMillisecond(std::min(modelWoke, limitSeconds)));
        });
    }
    bool sleepsWhileIdle() const override { return inner_.sleepsWhileIdle(); }

    // What the front end is to sleep until, on the model's clock, for its own time to reach
    // `target` at `speed` times the pace: it reckons from the model's clock, which can be
    // held behind its own.
    static double frontEndDeadline(const Clock& clock, double target, double speed) {
        const double left = std::max(0.0, target - clock.frontEndSeconds());
        return clock.elapsedSeconds() + left / speed;
    }

    // How the program was stopped from outside, once it has been.
    std::optional<Stop> stopped;

  private:
    void endIfFull() const {
        if (recorder_ != nullptr && recorder_->full()) {
            throw ProgramClosed{Stop::TooLong};
        }
    }

    void wait(Machine& machine, double deadlineSeconds) {
        Clock& clock = machine.clock;
        const double start = clock.elapsedSeconds();
        const double target = millisecondDeadline(deadlineSeconds, start);
        // A poll for a key ends when one comes; any other wait only at its end, so that the
        // program sees the same steps again when it is played back.
        const bool keyWait = machine.waitingForKey();
        clock.limitTo(target);
        while (clock.elapsedSeconds() < target) {
            const bool hadKey = !machine.keyboard.empty();
            inner_.waitUntil(machine, frontEndDeadline(clock, target, 1));
            if (keyWait && !hadKey && !machine.keyboard.empty()) {
                // The key comes a millisecond after the last look at least: played back, it
                // must not be there yet at that look.
                clock.catchUpTo(std::max(clock.elapsedSeconds(), start + 0.001));
                break;
            }
        }
        clock.limitTo(clock.elapsedSeconds());
    }

    FrontEnd& inner_;
    const Recorder* recorder_ = nullptr;
};

// Plays a recording back: the clock goes from one of the program's waits to the next, keys
// come at their times, and the front end shows it all at the recorded pace. Where the game
// is taken over (by the viewer, or where a game continued stopped), it goes on live, and
// recorded, from there.
class PlaybackFrontEnd : public FrontEnd {
  public:
    // How it plays: shown at a speed, or at once and unseen up to where it goes live.
    enum class Mode { Shown, Unseen };

    PlaybackFrontEnd(FrontEnd& inner, const Recording& recording, Mode mode,
                     const Playback& playback, long long stopMilliseconds)
        : inner_(inner),
          liveFrontEnd_(inner),
          recording_(recording),
          mode_(mode),
          playback_(playback),
          speed_(playback.speed),
          stopSeconds_(millisecondsToSeconds(stopMilliseconds)) {}

    // At the stop the game goes on live rather than ending: a continued game.
    void goLiveAtStop(Recorder& recorder) { liveAtStop_ = &recorder; }
    // Tab takes the game over into this recorder (or unrecorded without one).
    void takeOverInto(Recorder* recorder) { takeOverRecorder_ = recorder; }

    // How the program was stopped from outside, once it has been.
    std::optional<Stop> stopped() const { return isLive_ ? liveFrontEnd_.stopped : stopped_; }

    void pump(Machine& machine) override {
        if (isLive_) {
            liveFrontEnd_.pump(machine);
            return;
        }
        notingStop(stopped_, [&] {
            machine.clock.limitTo(machine.clock.elapsedSeconds());
            if (mode_ == Mode::Shown) {
                viewerStep(machine, [&] { inner_.pump(machine); });
            }
            deliverDue(machine);
        });
        if (isLive_) {
            liveFrontEnd_.pump(machine);
        }
    }

    void waitUntil(Machine& machine, double deadlineSeconds) override {
        if (!isLive_) {
            notingStop(stopped_, [&] { replayWait(machine, deadlineSeconds); });
        }
        if (isLive_ && machine.clock.elapsedSeconds() < deadlineSeconds) {
            liveFrontEnd_.waitUntil(machine, deadlineSeconds);
        }
    }

    std::optional<double> sleepWhileIdle(Machine& machine, double limitSeconds) override {
        return isLive_ ? liveFrontEnd_.sleepWhileIdle(machine, limitSeconds) : std::nullopt;
    }
    bool sleepsWhileIdle() const override { return isLive_ && liveFrontEnd_.sleepsWhileIdle(); }

  private:
    void replayWait(Machine& machine, double deadlineSeconds) {
        Clock& clock = machine.clock;
        double target = millisecondDeadline(deadlineSeconds, clock.elapsedSeconds());
        const auto key = nextKeySeconds();
        if (machine.waitingForKey() && key) {
            target = std::min(target, std::max(*key, clock.elapsedSeconds()));
        }
        const bool stopping = (!key || *key > stopSeconds_) && target >= stopSeconds_;
        if (stopping) {
            target = std::max(stopSeconds_, clock.elapsedSeconds());
        }
        clock.limitTo(target);
        while (clock.elapsedSeconds() < target && !isLive_) {
            if (mode_ == Mode::Unseen) {
                clock.advanceTo(target);
            } else if (paused_) {
                // The model's clock stands still; the front end sleeps till the viewer acts.
                clock.limitTo(clock.elapsedSeconds());
                viewerStep(machine, [&] {
                    inner_.waitUntil(machine, clock.elapsedSeconds() + pausedSleepSeconds);
                });
                clock.limitTo(paused_ ? clock.elapsedSeconds() : target);
            } else {
                const double deadline =
                    speed_ > 0 ? RecordingFrontEnd::frontEndDeadline(clock, target, speed_)
                               : target;
                viewerStep(machine, [&] { inner_.waitUntil(machine, deadline); });
            }
        }
        if (isLive_) {
            return;
        }
        clock.limitTo(clock.elapsedSeconds());
        deliverDue(machine);
        if (stopping) {
            if (liveAtStop_ != nullptr) {
                goLive(machine, liveAtStop_);
                return;
            }
            // The recording stops here, as the game did then.
            throw ProgramClosed{Stop::ReplayEnded};
        }
    }

    std::optional<double> nextKeySeconds() const {
        for (std::size_t i = next_; i < recording_.keys.size(); ++i) {
            const std::string& name = recording_.keys[i].name;
            if (name != breakName && name != refusedName) {
                return millisecondsToSeconds(recording_.keys[i].milliseconds);
            }
        }
        return std::nullopt;
    }

    void deliverDue(Machine& machine) {
        while (next_ < recording_.keys.size() &&
               millisecondsToSeconds(recording_.keys[next_].milliseconds) <=
                   std::min(machine.clock.elapsedSeconds(), stopSeconds_)) {
            deliverKey(machine.keyboard, recording_.keys[next_].name);
            ++next_;
        }
    }

    // From here on the game is live: the front end's keys are the program's, its clock
    // follows the front end's at the pace played, and what the program takes is recorded.
    void goLive(Machine& machine, Recorder* recorder) {
        isLive_ = true;
        machine.replay = {};
        if (mode_ == Mode::Unseen) {
            machine.sound.forgetEndedBy(machine.clock.elapsedSeconds());
        }
        machine.clock.followHost(1);
        machine.clock.limitTo(machine.clock.elapsedSeconds());
        if (recorder != nullptr) {
            recorder->start();
            liveFrontEnd_.endWhenFull(recorder);
        }
    }

    // A step of the front end: what the player types is not the game's but the viewer's.
    template <typename Step>
    void viewerStep(Machine& machine, const Step& step) {
        {
            struct Swapped {
                Keyboard& a;
                Keyboard& b;
                Swapped(Keyboard& x, Keyboard& y) : a(x), b(y) { a.swap(b); }
                ~Swapped() { a.swap(b); }
                Swapped(const Swapped&) = delete;
                Swapped& operator=(const Swapped&) = delete;
            } swapped(machine.keyboard, viewerKeys_);
            step();
        }
        bool stop = false;
        bool takeOver = false;
        for (std::string key = viewerKeys_.take(); !key.empty(); key = viewerKeys_.take()) {
            stop = stop || key == "\x1b" || key == "q" || key == "Q";
            if (playback_.viewerControls) {
                takeOver = takeOver || key == "\t";
                viewerKey(machine, key);
            }
        }
        viewerKeys_.takeBreaks();
        viewerKeys_.takeRefusals();
        if (stop) {
            throw ProgramClosed{Stop::ReplayStopped};
        }
        if (takeOver) {
            goLive(machine, takeOverRecorder_);
        } else {
            showStatus(machine);
        }
    }

    void viewerKey(Machine& machine, const std::string& key) {
        if (key == " ") {
            paused_ = !paused_;
            if (!paused_) {
                // The clock goes on from where it stands.
                machine.clock.followHost(speed_);
            }
            return;
        }
        const double before = speed_;
        if (key == "+" || key == "=") {
            const auto faster = std::upper_bound(replaySpeeds.begin(), replaySpeeds.end(), speed_);
            speed_ = faster == replaySpeeds.end() ? speed_ : *faster;
        } else if (key == "-") {
            const auto slower = std::lower_bound(replaySpeeds.begin(), replaySpeeds.end(), speed_);
            speed_ = slower == replaySpeeds.begin() ? speed_ : *(slower - 1);
        }
        if (speed_ != before) {
            // The clock goes on from where it stands, at the new pace.
            machine.clock.followHost(speed_);
        }
    }

    void showStatus(Machine& machine) const {
        machine.replay = {true, static_cast<int>(std::lround(speed_)), paused_,
                          playback_.statusInEnglish};
    }

    // A paused replay's front end wakes this often by itself (model seconds).
    static constexpr double pausedSleepSeconds = 1;

    FrontEnd& inner_;
    RecordingFrontEnd liveFrontEnd_;
    const Recording& recording_;
    Mode mode_;
    Playback playback_;
    double speed_;
    double stopSeconds_;
    bool paused_ = false;
    bool isLive_ = false;
    Recorder* liveAtStop_ = nullptr;
    Recorder* takeOverRecorder_ = nullptr;
    std::optional<Stop> stopped_;
    std::size_t next_ = 0;
    Keyboard viewerKeys_;
};

}  // namespace

std::optional<std::string> whyNotContinued(const Recording& recording) {
    if (recording.ending == Recording::Ending::Ended) {
        return "this game ended by itself (left from the menu): it cannot be continued";
    }
    if (recording.version != recordingVersion) {
        return "made by an older version of brivantelo: it cannot be continued";
    }
    return std::nullopt;
}

std::string stopLine(long long milliseconds, Stop why) {
    return "stop " + std::to_string(milliseconds) + " " + std::string(stopWord(why));
}

std::string_view stopWord(Stop why) {
    for (const auto& [stop, word] : stopWords) {
        if (stop == why) {
            return word;
        }
    }
    return "closed";
}

std::optional<std::string> keyName(const Keyboard& keyboard, const std::string& key) {
    if (key.empty()) {
        return std::nullopt;
    }
    for (int index = 0; index <= static_cast<int>(Key::Delete); ++index) {
        const auto namedKey = static_cast<Key>(index);
        if (textOf(keyboard, namedKey) == key) {
            return std::string(brivantelo::keyName(namedKey));
        }
    }
    if (key.size() == 1) {
        return codeName(static_cast<std::uint8_t>(key[0]));
    }
    return std::nullopt;
}

bool knownKeyName(std::string_view name) {
    return name == breakName || name == refusedName || keyNamed(name) || codeOf(name);
}

void deliverKey(Keyboard& keyboard, std::string_view name) {
    if (name == breakName) {
        keyboard.pressBreak();
    } else if (name == refusedName) {
        keyboard.type(refusedCharacter);
    } else if (const auto key = keyNamed(name)) {
        keyboard.press(*key);
    } else if (const auto code = codeOf(name)) {
        keyboard.typeCode(*code);
    }
}

namespace {

// What is wrong with one line of a recording, or "" when it is right; a right line goes
// into `recording`.
std::string readHeader(std::string_view head, std::string_view rest, Recording& recording) {
    if (head != recordingFormat) {
        return "not a brivantelo recording";
    }
    const auto version = numberOf(rest);
    if (!version || *version < oldestRecordingVersion || *version > recordingVersion ||
        rest.front() == '0') {
        return "unknown version " + quotedText(rest) + " (this program reads " +
               std::to_string(oldestRecordingVersion) + " to " + std::to_string(recordingVersion) +
               ")";
    }
    recording.version = static_cast<int>(*version);
    return {};
}

std::string readStart(std::string_view head, std::string_view rest, Recording& recording) {
    const auto start = timeOfDayOf(rest);
    if (head != "start" || !start) {
        return "garbled start line (start hh:mm:ss.cc)";
    }
    recording.startHundredths = *start;
    return {};
}

// A time of a recording, in milliseconds, if it is one.
std::optional<long long> timeOf(std::string_view text) {
    const auto milliseconds = numberOf(text);
    return milliseconds && *milliseconds <= latestRecordedMilliseconds ? milliseconds
                                                                       : std::nullopt;
}

// A key line, a stop line (after which a continued game goes on) or the end line.
std::string readKeyStopOrEnd(std::string_view head, std::string_view rest, Recording& recording,
                             long long& last) {
    if (head == "end") {
        const auto end = timeOf(rest);
        if (!end) {
            return "garbled end line (end and milliseconds, 7 days at most)";
        }
        if (*end < last) {
            return "the end comes before the last key";
        }
        recording.ending = Recording::Ending::Ended;
        recording.endMilliseconds = *end;
        return {};
    }
    if (head == "stop" && recording.version >= 2) {
        const std::size_t blank = rest.find(' ');
        const auto stop = timeOf(rest.substr(0, blank));
        const std::string_view word =
            blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        if (!stop || !isStopWord(word)) {
            return "garbled stop line (stop, milliseconds and how)";
        }
        if (*stop < last) {
            return "the stop comes before the last key";
        }
        recording.ending = Recording::Ending::Stopped;
        recording.endMilliseconds = *stop;
        recording.stopWord = word;
        last = *stop;
        return {};
    }
    const auto milliseconds = timeOf(head);
    if (!milliseconds || rest.empty()) {
        return "garbled key line (milliseconds, 7 days at most, and a key)";
    }
    if (*milliseconds < last) {
        return "the time goes backwards";
    }
    if (!knownKeyName(rest)) {
        return "unknown key " + quotedText(rest);
    }
    recording.keys.push_back({*milliseconds, std::string(rest)});
    recording.ending = Recording::Ending::Cut;
    recording.endMilliseconds = *milliseconds;
    recording.stopWord.clear();
    last = *milliseconds;
    return {};
}

}  // namespace

constexpr std::string_view byteOrderMark = "\xef\xbb\xbf";

std::variant<Recording, RecordingFault> readRecording(std::string_view text) {
    if (text.size() > longestRecordingBytes) {
        return RecordingFault{1, "too long for a recording (over 4 MiB)"};
    }
    // Line ends of CR alone (old Macs) would make the whole file one line.
    const std::size_t firstLine = std::min(text.find('\n'), text.size());
    if (text.substr(0, firstLine).find('\r') < firstLine - (firstLine < text.size() ? 1 : 0)) {
        return RecordingFault{1, "its lines end in CR alone, not in LF or CR LF"};
    }
    // A last line without its line end was cut short while it was written: it is left out.
    const std::size_t whole = text.rfind('\n') == std::string_view::npos ? 0 : text.rfind('\n') + 1;
    text = text.substr(0, whole);
    // What an editor may add: a byte order mark before the first line, blank lines after
    // the last. The game goes on after its last line.
    const std::size_t mark = text.starts_with(byteOrderMark) ? byteOrderMark.size() : 0;
    text.remove_prefix(mark);
    while (text.ends_with("\n\n") || text.ends_with("\n\r\n")) {
        text.remove_suffix(text.ends_with("\r\n") ? 2 : 1);
    }
    if (text.empty() || text == "\n" || text == "\r\n") {
        return RecordingFault{1, "the file is empty"};
    }
    Recording recording;
    recording.ending = Recording::Ending::Cut;
    recording.wholeLength = mark + text.size();
    recording.keys.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    int number = 0;
    long long last = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = text.substr(newline + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const std::size_t blank = line.find(' ');
        const std::string_view head = line.substr(0, blank);
        const std::string_view rest =
            blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        std::string what;
        if (number > 2 && recording.ending == Recording::Ending::Ended) {
            what = "a line after the end line";
        } else if (number == 1) {
            what = readHeader(head, rest, recording);
        } else if (number == 2) {
            what = readStart(head, rest, recording);
        } else {
            what = readKeyStopOrEnd(head, rest, recording, last);
        }
        if (!what.empty()) {
            return RecordingFault{number, std::move(what)};
        }
    }
    if (number < 2) {
        return RecordingFault{2, "cut short: no start line"};
    }
    return recording;
}

namespace {

// Whether the file at `descriptor` is held by another program writing it; takes it if not.
bool lockFile(int descriptor) {
    return flock(descriptor, LOCK_EX | LOCK_NB) == 0;
}

constexpr const char* heldElsewhere = "another brivantelo is playing this game";

}  // namespace

std::unique_ptr<RecordingFile> RecordingFile::create(const std::string& path, std::string& error) {
    const int descriptor =
        open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor < 0) {
        struct stat status {};
        const bool kept =
            errno == EEXIST && lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
        error = kept              ? "a game is kept there already (--continue goes on with it)"
                : errno == EEXIST ? "something that is not a file is there"
                                  : std::strerror(errno);
        return nullptr;
    }
    lockFile(descriptor);
    std::unique_ptr<RecordingFile> file(new RecordingFile(descriptor, path, 0));
    if (!file->writeLine(headerLine())) {
        error = file->error();
        // Nothing of a game is in it: the name is left free.
        unlink(path.c_str());
        return nullptr;
    }
    file->created_ = file->written_;
    return file;
}

std::unique_ptr<RecordingFile> RecordingFile::append(const std::string& path,
                                                     std::size_t wholeLength, std::string& error) {
    const int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<RecordingFile> file(
        new RecordingFile(descriptor, path, static_cast<long long>(wholeLength)));
    if (!lockFile(descriptor)) {
        error = heldElsewhere;
        return nullptr;
    }
    if (ftruncate(descriptor, static_cast<off_t>(wholeLength)) != 0 ||
        lseek(descriptor, static_cast<off_t>(wholeLength), SEEK_SET) < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    return file;
}

RecordingFile::RecordingFile(int descriptor, std::string path, long long written)
    : descriptor_(descriptor), path_(std::move(path)), written_(written) {}

RecordingFile::~RecordingFile() {
    close(descriptor_);
}

bool RecordingFile::writeLine(std::string_view line) {
    if (!error_.empty()) {
        return false;
    }
    std::string whole(line);
    whole += '\n';
    const ssize_t written = write(descriptor_, whole.data(), whole.size());
    if (written == static_cast<ssize_t>(whole.size())) {
        written_ += written;
        keepIfTakenAway();
        return error_.empty();
    }
    error_ = written < 0 ? std::strerror(errno) : "the disk is full";
    // Half a line is taken back: the file ends with its last whole line.
    if (written > 0 && ftruncate(descriptor_, static_cast<off_t>(written_)) == 0) {
        lseek(descriptor_, static_cast<off_t>(written_), SEEK_SET);
    }
    return false;
}

namespace {

// Whether `path` names the file open at `descriptor`.
bool names(const std::string& path, int descriptor) {
    struct stat atPath {};
    struct stat open {};
    return lstat(path.c_str(), &atPath) == 0 && fstat(descriptor, &open) == 0 &&
           atPath.st_dev == open.st_dev && atPath.st_ino == open.st_ino;
}

}  // namespace

void RecordingFile::keepIfTakenAway() {
    if (names(path_, descriptor_)) {
        return;
    }
    struct stat atPath {};
    const bool taken = lstat(path_.c_str(), &atPath) == 0;
    const std::string what = taken ? "was replaced" : "was removed";
    if (!taken && movedTo(path_, what)) {
        return;
    }
    for (int number = 1; number <= 9; ++number) {
        if (movedTo(path_ + "." + std::to_string(number), what)) {
            return;
        }
    }
    error_ = what + " while the game was played, and no file beside it could be made";
}

// Writes the game so far into a new file at `path` and goes on there; false if it cannot be
// made there.
bool RecordingFile::movedTo(const std::string& path, std::string_view what) {
    const int descriptor =
        open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor < 0) {
        return false;
    }
    std::string text(static_cast<std::size_t>(written_), '\0');
    const bool copied =
        pread(descriptor_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
        write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (!copied) {
        close(descriptor);
        unlink(path.c_str());
        return false;
    }
    lockFile(descriptor);
    close(descriptor_);
    descriptor_ = descriptor;
    moved_ = std::string(what) + " while the game was played: the game is kept in " + path;
    path_ = path;
    return true;
}

void RecordingFile::removeIfUnplayed() {
    if (written_ == created_ && error_.empty() && names(path_, descriptor_)) {
        unlink(path_.c_str());
    }
}

RecordingText::RecordingText() {
    writeLine(headerLine());
}

RecordingText::RecordingText(std::string kept) : text_(std::move(kept)) {
    const std::size_t whole = text_.rfind('\n');
    text_.resize(whole == std::string::npos ? 0 : whole + 1);
}

bool RecordingText::writeLine(std::string_view line) {
    text_ += line;
    text_ += '\n';
    return true;
}

namespace {

// Runs `program` on `frontEnd` and writes how it ended, whichever way it does: the main
// flow lets no ProgramClosed pass, so the front end notes how the program was stopped.
void runRecorded(Machine& machine, FrontEnd& frontEnd, const Program& program, Recorder* recorder,
                 const std::function<std::optional<Stop>()>& stopped, int version) {
    std::optional<Stop> closed;
    try {
        runOn(machine, frontEnd, program);
    } catch (const ProgramClosed& closing) {
        closed = closing.why;
    }
    if (recorder != nullptr) {
        const std::optional<Stop> noted = stopped();
        recorder->finish(noted ? noted : closed, version);
    }
}

}  // namespace

Program recordedProgram(Program program, RecordingWriter& writer) {
    return [program = std::move(program), &writer](Machine& machine) {
        Recorder recorder(machine, writer);
        recorder.writeStart();
        recorder.start();
        const PacedClock paced(machine.clock);
        RecordingFrontEnd frontEnd(*machine.frontEnd());
        frontEnd.endWhenFull(&recorder);
        runRecorded(
            machine, frontEnd, program, &recorder, [&] { return frontEnd.stopped; },
            recordingVersion);
    };
}

Program replayedProgram(Program program, Recording recording, Playback playback) {
    return [program = std::move(program), recording = std::move(recording),
            playback](Machine& machine) {
        machine.clock.setTimeOfDayAtStart(static_cast<double>(recording.startHundredths) / 100.0);
        const PacedClock paced(machine.clock, recording.version);
        if (playback.speed > 0) {
            machine.clock.followHost(playback.speed);
        }
        // A game recorded on goes on in this version's file: one made with other waits is
        // watched only.
        std::optional<Recorder> recorder;
        if (playback.recordInto != nullptr && recording.version == recordingVersion) {
            recorder.emplace(machine, *playback.recordInto);
            recorder->writeStart();
            recorder->start();
        }
        const long long natural = recording.ending == Recording::Ending::Ended
                                      ? recording.endMilliseconds
                                      : recording.continuePoint();
        const long long stop = std::min(playback.stopAtMilliseconds.value_or(natural), natural);
        PlaybackFrontEnd frontEnd(*machine.frontEnd(), recording, PlaybackFrontEnd::Mode::Shown,
                                  playback, stop);
        frontEnd.takeOverInto(recorder ? &*recorder : nullptr);
        if (playback.speed > 0) {
            machine.replay = {true, static_cast<int>(std::lround(playback.speed)), false,
                              playback.statusInEnglish};
        }
        runRecorded(
            machine, frontEnd, program, recorder ? &*recorder : nullptr,
            [&] { return frontEnd.stopped(); }, recording.version);
        machine.replay = {};
    };
}

Program continuedProgram(Program program, Recording recording, RecordingWriter& writer) {
    return [program = std::move(program), recording = std::move(recording),
            &writer](Machine& machine) {
        machine.clock.setTimeOfDayAtStart(static_cast<double>(recording.startHundredths) / 100.0);
        const PacedClock paced(machine.clock, recording.version);
        Recorder recorder(machine, writer, recording.wholeLength);
        Playback atOnce;
        atOnce.speed = 0;
        PlaybackFrontEnd frontEnd(*machine.frontEnd(), recording, PlaybackFrontEnd::Mode::Unseen,
                                  atOnce, recording.continuePoint());
        frontEnd.goLiveAtStop(recorder);
        runRecorded(
            machine, frontEnd, program, &recorder, [&] { return frontEnd.stopped(); },
            recording.version);
    };
}

}  // namespace brivantelo
