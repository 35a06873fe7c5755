#include "console/recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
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

// A piece of a file for a message: short, with every byte that is not printable ASCII
// written as \xNN.
std::string quoted(std::string_view text) {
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

// Records what the program takes while it is played: paced time, and every key by name.
class RecordingFrontEnd : public FrontEnd {
  public:
    explicit RecordingFrontEnd(FrontEnd& inner) : inner_(inner) {}

    void pump(Machine& machine) override {
        machine.clock.limitTo(machine.clock.elapsedSeconds());
        inner_.pump(machine);
    }

    void waitUntil(Machine& machine, double deadlineSeconds) override {
        Clock& clock = machine.clock;
        const double start = clock.elapsedSeconds();
        const double target = millisecondDeadline(deadlineSeconds, start);
        // A poll for a key ends when one comes; any other wait only at its end, so that the
        // program sees the same steps again when it is played back.
        const bool keyWait = machine.waitingForKey();
        clock.limitTo(target);
        while (clock.elapsedSeconds() < target) {
            const bool hadKey = !machine.keyboard.empty();
            inner_.waitUntil(machine, target);
            if (keyWait && !hadKey && !machine.keyboard.empty()) {
                // The key comes a millisecond after the last look at least: played back, it
                // must not be there yet at that look.
                clock.advanceTo(start + 0.001);
                break;
            }
        }
        clock.limitTo(clock.elapsedSeconds());
    }

    // The front end sleeps on its own clock while the model's stays where it slept from; the
    // machine then runs the polls slept through, in whole milliseconds, up to the time woken
    // at, and the poll that holds it goes on in waitUntil above, which ends it for the input
    // that woke it or at its end as any other.
    std::optional<double> sleepWhileIdle(Machine& machine, double limitSeconds) override {
        Clock& clock = machine.clock;
        const double start = clock.elapsedSeconds();
        clock.limitTo(start);
        const auto woke = inner_.sleepWhileIdle(machine, limitSeconds);
        if (!woke) {
            return std::nullopt;
        }
        return std::max(start, floorToMillisecond(std::min(*woke, limitSeconds)));
    }

    // What the front end is to sleep until, on the model's clock, for its own time to reach
    // `target` at `speed` times the pace: it reckons from the model's clock, which can be
    // held behind its own.
    static double frontEndDeadline(const Clock& clock, double target, double speed) {
        const double left = std::max(0.0, target - clock.frontEndSeconds());
        return clock.elapsedSeconds() + left / speed;
    }

  private:
    FrontEnd& inner_;
};

// Plays a recording back: the clock goes from one of the program's waits to the next, keys
// come at their times, and the front end shows it all at the recorded pace.
class ReplayFrontEnd : public FrontEnd {
  public:
    ReplayFrontEnd(FrontEnd& inner, const Recording& recording, double speed)
        : inner_(inner), recording_(recording), speed_(speed) {}

    void pump(Machine& machine) override {
        machine.clock.limitTo(machine.clock.elapsedSeconds());
        withoutPlayerKeys(machine, [&] { inner_.pump(machine); });
        deliverDue(machine);
    }

    void waitUntil(Machine& machine, double deadlineSeconds) override {
        Clock& clock = machine.clock;
        double target = millisecondDeadline(deadlineSeconds, clock.elapsedSeconds());
        if (machine.waitingForKey()) {
            if (const auto key = nextKeySeconds()) {
                target = std::min(target, std::max(*key, clock.elapsedSeconds()));
            }
        }
        const double end = millisecondsToSeconds(recording_.endMilliseconds);
        const bool ending = next_ == recording_.keys.size() && target >= end;
        if (ending) {
            target = std::max(end, clock.elapsedSeconds());
        }
        clock.limitTo(target);
        while (clock.elapsedSeconds() < target) {
            const double deadline =
                speed_ > 0 ? RecordingFrontEnd::frontEndDeadline(clock, target, speed_) : target;
            withoutPlayerKeys(machine, [&] { inner_.waitUntil(machine, deadline); });
        }
        clock.limitTo(clock.elapsedSeconds());
        if (ending) {
            // The recording ends here, as the game did then.
            throw ProgramClosed{};
        }
        deliverDue(machine);
    }

  private:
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
                   machine.clock.elapsedSeconds()) {
            deliverKey(machine.keyboard, recording_.keys[next_].name);
            ++next_;
        }
    }

    // The front end hands what the player types to a keyboard of its own: none of it reaches
    // the game, and Esc or q stops the replay.
    template <typename Step>
    void withoutPlayerKeys(Machine& machine, const Step& step) {
        {
            struct Swapped {
                Keyboard& a;
                Keyboard& b;
                Swapped(Keyboard& x, Keyboard& y) : a(x), b(y) { std::swap(a, b); }
                ~Swapped() { std::swap(a, b); }
                Swapped(const Swapped&) = delete;
                Swapped& operator=(const Swapped&) = delete;
            } swapped(machine.keyboard, playerKeys_);
            step();
        }
        bool stop = false;
        for (std::string key = playerKeys_.take(); !key.empty(); key = playerKeys_.take()) {
            stop = stop || key == "\x1b" || key == "q" || key == "Q";
        }
        playerKeys_.takeBreaks();
        playerKeys_.takeRefusals();
        if (stop) {
            throw ProgramClosed{};
        }
    }

    FrontEnd& inner_;
    const Recording& recording_;
    double speed_;
    std::size_t next_ = 0;
    Keyboard playerKeys_;
};

// Turns the pacing on for a run, and off on every way out.
class PacedClock {
  public:
    explicit PacedClock(Clock& clock) : clock_(clock) {
        clock_.pace();
        clock_.limitTo(clock_.elapsedSeconds());
    }
    ~PacedClock() { clock_.unpace(); }
    PacedClock(const PacedClock&) = delete;
    PacedClock& operator=(const PacedClock&) = delete;

  private:
    Clock& clock_;
};

// The timed waits a recording was made with, for the run of its replay.
class WaitsOf {
  public:
    WaitsOf(Clock& clock, int version) : clock_(clock), before_(clock.timedWaits()) {
        clock_.setTimedWaits(version < 2 ? Clock::TimedWaits::Exact : Clock::TimedWaits::Ticks);
    }
    ~WaitsOf() { clock_.setTimedWaits(before_); }
    WaitsOf(const WaitsOf&) = delete;
    WaitsOf& operator=(const WaitsOf&) = delete;

  private:
    Clock& clock_;
    Clock::TimedWaits before_;
};

}  // namespace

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
        return "unknown version " + quoted(rest) + " (this program reads " +
               std::to_string(oldestRecordingVersion) + " to " +
               std::to_string(recordingVersion) + ")";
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

std::string readKeyOrEnd(std::string_view head, std::string_view rest, Recording& recording,
                         bool& ended) {
    const long long last = recording.keys.empty() ? 0 : recording.keys.back().milliseconds;
    if (head == "end") {
        const auto end = numberOf(rest);
        if (!end) {
            return "garbled end line (end and milliseconds)";
        }
        if (*end < last) {
            return "the end comes before the last key";
        }
        recording.endMilliseconds = *end;
        ended = true;
        return {};
    }
    const auto milliseconds = numberOf(head);
    if (!milliseconds || rest.empty()) {
        return "garbled key line (milliseconds and a key)";
    }
    if (*milliseconds < last) {
        return "the time goes backwards";
    }
    if (!knownKeyName(rest)) {
        return "unknown key " + quoted(rest);
    }
    recording.keys.push_back({*milliseconds, std::string(rest)});
    return {};
}

}  // namespace

std::variant<Recording, RecordingFault> readRecording(std::string_view text) {
    if (text.empty()) {
        return RecordingFault{1, "the file is empty"};
    }
    Recording recording;
    int number = 0;
    bool ended = false;
    while (!text.empty()) {
        ++number;
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const std::size_t blank = line.find(' ');
        const std::string_view head = line.substr(0, blank);
        const std::string_view rest =
            blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        std::string what;
        if (ended) {
            what = "a line after the end line";
        } else if (number == 1) {
            what = readHeader(head, rest, recording);
        } else if (number == 2) {
            what = readStart(head, rest, recording);
        } else {
            what = readKeyOrEnd(head, rest, recording, ended);
        }
        if (!what.empty()) {
            return RecordingFault{number, std::move(what)};
        }
    }
    if (!ended) {
        return RecordingFault{number + 1, "cut short: no end line"};
    }
    return recording;
}

std::unique_ptr<RecordingFile> RecordingFile::create(const std::string& path, std::string& error) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<RecordingFile> file(new RecordingFile(descriptor));
    if (!file->writeLine(headerLine())) {
        error = file->error();
        return nullptr;
    }
    return file;
}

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
        return true;
    }
    error_ = written < 0 ? std::strerror(errno) : "the disk is full";
    // Half a line is taken back: the file ends with its last whole line.
    if (written > 0 && ftruncate(descriptor_, static_cast<off_t>(written_)) == 0) {
        lseek(descriptor_, static_cast<off_t>(written_), SEEK_SET);
    }
    return false;
}

RecordingText::RecordingText() {
    writeLine(headerLine());
}

bool RecordingText::writeLine(std::string_view line) {
    text_ += line;
    text_ += '\n';
    return true;
}

Program recordedProgram(Program program, RecordingWriter& writer) {
    return [program = std::move(program), &writer](Machine& machine) {
        // The start is kept to the hundredth: the program starts from the very time written.
        const long long start =
            std::llround(machine.clock.timeOfDayAtStart() * 100) % hundredthsPerDay;
        machine.clock.setTimeOfDayAtStart(static_cast<double>(start) / 100.0);
        writer.writeLine("start " + timeOfDayText(start));
        const auto line = [&](std::string_view name) {
            writer.writeLine(std::to_string(wholeMilliseconds(machine.clock.elapsedSeconds())) +
                             " " + std::string(name));
        };
        machine.keyboard.listen([&](const std::string& key, int breaks, int refusals) {
            if (const auto name = keyName(machine.keyboard, key)) {
                line(*name);
            }
            for (int i = 0; i < breaks; ++i) {
                line(breakName);
            }
            for (int i = 0; i < refusals; ++i) {
                line(refusedName);
            }
        });
        struct Unlisten {
            Keyboard& keyboard;
            ~Unlisten() { keyboard.listen(nullptr); }
        } unlisten{machine.keyboard};
        const PacedClock paced(machine.clock);
        RecordingFrontEnd frontEnd(*machine.frontEnd());
        runOn(machine, frontEnd, program);
        writer.writeLine("end " +
                         std::to_string(wholeMilliseconds(machine.clock.elapsedSeconds())));
    };
}

Program replayedProgram(Program program, Recording recording, double speed) {
    return [program = std::move(program), recording = std::move(recording),
            speed](Machine& machine) {
        machine.clock.setTimeOfDayAtStart(static_cast<double>(recording.startHundredths) / 100.0);
        const PacedClock paced(machine.clock);
        const WaitsOf waits(machine.clock, recording.version);
        if (speed > 0) {
            machine.clock.followHost(speed);
        }
        ReplayFrontEnd frontEnd(*machine.frontEnd(), recording, speed);
        try {
            runOn(machine, frontEnd, program);
        } catch (const ProgramClosed&) {
            // The recording has ended, or the player stopped it.
        }
    };
}

}  // namespace brivantelo
