// Games kept as text and played back: what the program took from the keyboard, and when.
//
// A recording is a few lines of UTF-8 text:
//     brivantelo-recording 2
//     start 21:14:03.57          the time of day at the start, which seeds the random draws
//     1250 F2                    the model time in milliseconds at which the program took a
//     2780 1                     key, and the key's name
//     2911 Enter
//     ...
//     end 65120                  the model time at which the program ended
// The program takes nothing else from outside, so the same keys at the same times give the
// same game again. Both while recording and while playing back, the clock moves in whole
// milliseconds and only as far as the program's waits, so that these times give back
// exactly the times the program saw.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/keyboard.h"
#include "console/machine.h"

namespace brivantelo {

inline constexpr std::string_view recordingFormat = "brivantelo-recording";
// Version 2: the timed waits end on the clock's ticks; a version 1 game replays with the
// exact waits it was made with.
inline constexpr int recordingVersion = 2;
inline constexpr int oldestRecordingVersion = 1;

struct RecordedKey {
    long long milliseconds = 0;
    std::string name;
};

struct Recording {
    int version = recordingVersion;
    // The time of day at the start, in hundredths of a second since midnight.
    long long startHundredths = 0;
    std::vector<RecordedKey> keys;
    long long endMilliseconds = 0;
};

// Why a text is not a recording: the line at fault (counted from 1) and what is wrong there.
struct RecordingFault {
    int line = 0;
    std::string what;
};

// Reads a whole recording, or the first fault in it: a recording is played whole or not at
// all.
std::variant<Recording, RecordingFault> readRecording(std::string_view text);

// The name a key's text has in a recording: "Enter", "F1", "Ctrl+C", "Space", or the
// character itself ("a", "é"); nothing for a text no key gives.
std::optional<std::string> keyName(const Keyboard& keyboard, const std::string& key);
// Whether a recording's key name is one the keyboard knows (Ctrl+Break and Refused, the
// beeps of a break and of a refused character, included).
bool knownKeyName(std::string_view name);
// Hands a named key to the keyboard as a front end would.
void deliverKey(Keyboard& keyboard, std::string_view name);

// Where a recording goes, line by line; each line goes out whole or not at all.
class RecordingWriter {
  public:
    virtual ~RecordingWriter() = default;
    // False once a line could not be written; nothing more is written then.
    virtual bool writeLine(std::string_view line) = 0;
};

// A recording written to a file as it goes: each line in one write, so that a game that is
// killed leaves the lines up to its last key, and a short write is taken back.
class RecordingFile : public RecordingWriter {
  public:
    // Creates the file (emptying one that is there) and writes the first line; nothing, with
    // `error` set, when that cannot be done.
    static std::unique_ptr<RecordingFile> create(const std::string& path, std::string& error);
    ~RecordingFile() override;
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    bool writeLine(std::string_view line) override;
    // Why writing stopped, or "" while all went well.
    const std::string& error() const { return error_; }

  private:
    explicit RecordingFile(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
    long long written_ = 0;
    std::string error_;
};

// A recording kept in memory, for the page to hand on.
class RecordingText : public RecordingWriter {
  public:
    RecordingText();
    bool writeLine(std::string_view line) override;
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// `program`, recorded into `writer` as it is played.
Program recordedProgram(Program program, RecordingWriter& writer);

// `program` played back from `recording`, at `speed` times the pace it was played, or at
// once with speed 0 (for a front end whose clock only moves when the program waits). The
// keyboard types nothing into it; Esc or q stops it.
Program replayedProgram(Program program, Recording recording, double speed);

}  // namespace brivantelo
