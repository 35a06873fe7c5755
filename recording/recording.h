// Games kept as text and played back: what the program took from the keyboard, and when.
//
// A recording is a few lines of UTF-8 text:
//     brivantelo-recording 2
//     start 21:14:03.57          the time of day at the start, which seeds the random draws
//     1250 F2                    the model time in milliseconds at which the program took a
//     2780 1                     key, and the key's name
//     2911 Enter
//     ...
//     end 65120                  the model time at which the program ended by itself
// A program stopped from outside ends its recording with a stop line instead, saying how
// ("stop 65120 closed"); one that was killed leaves its keys and nothing after them. Either
// can be continued: the game goes on from there in the same file, after the stop line, so
// that the file is always one whole game.
//
// The program takes nothing else from outside, so the same keys at the same times give the
// same game again. Both while recording and while playing back, the clock moves in whole
// milliseconds and only as far as the program's waits, so that these times give back
// exactly the times the program saw.
#pragma once

#include <array>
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
// Version 2: the timed waits end on the clock's ticks, and a program stopped from outside
// says so. A version 1 game replays with the exact waits it was made with.
inline constexpr int recordingVersion = 2;
inline constexpr int oldestRecordingVersion = 1;

// Bounds on what is read as a recording: a ten-race game for one player is about 750 bytes,
// so ten thousand races for four fit in 4 MiB, and a week of play is more than any game
// takes. A game replayed or continued is played
// poll by poll up to its last time, so the time bounds that work too: a week takes about a
// second.
inline constexpr std::size_t longestRecordingBytes = 4 << 20;
inline constexpr long long latestRecordedMilliseconds = 7LL * 24 * 3600 * 1000;

struct RecordedKey {
    long long milliseconds = 0;
    std::string name;
};

struct Recording {
    int version = recordingVersion;
    // The time of day at the start, in hundredths of a second since midnight.
    long long startHundredths = 0;
    std::vector<RecordedKey> keys;
    // How the text ends: the program ended by itself (an end line), it was stopped from
    // outside (a stop line), or it was cut off (killed: its last line is a key or the start).
    enum class Ending { Ended, Stopped, Cut };
    Ending ending = Ending::Ended;
    // The time of the end or stop line; for a cut recording, that of its last key.
    long long endMilliseconds = 0;
    // How a stopped game was stopped ("closed", "hangup" ...).
    std::string stopWord;
    // The length of the text up to its last whole line: a line cut by a kill is left out, and
    // a game continued goes on from there.
    std::size_t wholeLength = 0;

    // The time of the last key, or 0 without keys.
    long long lastKeyMilliseconds() const { return keys.empty() ? 0 : keys.back().milliseconds; }
    // Where a game continued goes on: where it was stopped, or after its last key.
    long long continuePoint() const {
        return ending == Ending::Stopped ? endMilliseconds : lastKeyMilliseconds();
    }
};

// Why the game kept in `recording` cannot be continued, or nothing when it can: it ended by
// itself, or it was made with another version's waits.
std::optional<std::string> whyNotContinued(const Recording& recording);

// A piece of outside text for a message: short, with every byte that is not printable ASCII
// written as \xNN.
std::string quotedText(std::string_view text);

// The word a stop line gives for how the program was stopped.
std::string_view stopWord(Stop why);
// The line that ends a recording of a program stopped from outside at `milliseconds`.
std::string stopLine(long long milliseconds, Stop why);

// Why a text is not a recording: the line at fault (counted from 1) and what is wrong there.
struct RecordingFault {
    int line = 0;
    std::string what;
};

// Reads a whole recording, or the first fault in it: a recording is played whole or not at
// all. Only a last line without its line end (a write cut short) is left out.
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
    // Creates the file and writes the first line; nothing, with `error` set, when that cannot
    // be done. A file that is there already is a game kept: it is never written over.
    static std::unique_ptr<RecordingFile> create(const std::string& path, std::string& error);
    // Opens a kept game to go on with it after its first `wholeLength` bytes (a line cut by
    // a kill is taken off). While one program writes a file, another cannot open it.
    static std::unique_ptr<RecordingFile> append(const std::string& path, std::size_t wholeLength,
                                                 std::string& error);
    ~RecordingFile() override;
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Each line is written at once. A file removed or replaced meanwhile is found at the
    // next line: the game so far is written again at its name (or beside it, when another
    // file has taken the name), and goes on there.
    bool writeLine(std::string_view line) override;
    // Why writing stopped, or "" while all went well.
    const std::string& error() const { return error_; }
    // Where the game went when its file was removed or replaced, or "": for the player.
    const std::string& moved() const { return moved_; }
    // A file made by create that no game has written to (the front end could not start) is
    // removed again, so that the name stays free.
    void removeIfUnplayed();

  private:
    RecordingFile(int descriptor, std::string path, long long written);
    void keepIfTakenAway();
    bool movedTo(const std::string& path, std::string_view what);

    int descriptor_;
    std::string path_;
    long long written_;
    // What create wrote: the header line.
    long long created_ = 0;
    std::string error_;
    std::string moved_;
};

// A recording kept in memory, for the page to hand on.
class RecordingText : public RecordingWriter {
  public:
    RecordingText();
    // A kept game's text, to go on with after its whole lines.
    explicit RecordingText(std::string kept);
    bool writeLine(std::string_view line) override;
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// `program`, recorded into `writer` as it is played.
Program recordedProgram(Program program, RecordingWriter& writer);

// How a recording is played back.
struct Playback {
    // `speed` times the pace it was played, or at once with 0 (for a front end whose clock
    // only moves when the program waits).
    double speed = 1;
    // Space pauses, + and - change the speed, Tab goes on live from there: for a viewer.
    bool viewerControls = false;
    // Where the replay stops, in model milliseconds; otherwise where the recording does.
    std::optional<long long> stopAtMilliseconds;
    // The game so far is recorded into this as it is played back (a header already written),
    // and the game taken over with Tab goes on in it.
    RecordingWriter* recordInto = nullptr;
    // The viewer's line beside the screen is in English (see ReplayStatus).
    bool statusInEnglish = false;
};

// The speeds + and - step through.
inline constexpr std::array<int, 7> replaySpeeds{1, 2, 4, 8, 16, 32, 100};

// `program` played back from `recording`. The keyboard types nothing into it; Esc or q stops
// it.
Program replayedProgram(Program program, Recording recording, Playback playback);

// `program` played at once, unseen and unheard, up to where `recording` stopped, then live
// from there with the same clock, draws and cash, recorded on into `writer`, which holds the
// recording already.
Program continuedProgram(Program program, Recording recording, RecordingWriter& writer);

}  // namespace brivantelo
