#include "recording/recording.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

namespace brivantelo {
namespace {

const std::string head = "brivantelo-recording 2\nstart 21:14:03.57\n";

TEST(Recording, ReadsTheStartTheKeysAndTheEnd) {
    const auto read = readRecording(head + "1250 F2\n2780 1\n2780 Enter\n3000 é\n3100 Space\n" +
                                    "3200 Ctrl+Break\nend 65120\n");
    ASSERT_TRUE(std::holds_alternative<Recording>(read));
    const Recording& recording = std::get<Recording>(read);
    EXPECT_EQ(recording.startHundredths, ((21 * 60 + 14) * 60 + 3) * 100 + 57);
    ASSERT_EQ(recording.keys.size(), 6U);
    EXPECT_EQ(recording.keys[0].milliseconds, 1250);
    EXPECT_EQ(recording.keys[0].name, "F2");
    EXPECT_EQ(recording.keys[3].name, "é");
    EXPECT_EQ(recording.endMilliseconds, 65120);
}

// How a recording ends tells where a replay stops and where a game continued goes on: after
// the end line nothing goes on, a stop line is where it was stopped (and more keys may follow
// it, a game continued there), and without either it was killed after its last key. A last
// line that a kill cut short is left out; version 1 files read as before.
TEST(Recording, TellsHowTheGameEndedAndWhereItGoesOn) {
    using Ending = Recording::Ending;
    struct Case {
        std::string text;
        Ending ending;
        long long continuePoint;
        std::size_t keys;
        std::string stopWord;
    };
    const std::string v1 = "brivantelo-recording 1\nstart 21:14:03.57\n";
    const Case cases[] = {
        {head + "1250 F2\nend 3000\n", Ending::Ended, 1250, 1, ""},
        {head + "1250 F2\nstop 9000 hangup\n", Ending::Stopped, 9000, 1, "hangup"},
        {head + "1250 F2\nstop 9000 closed\n9500 1\n", Ending::Cut, 9500, 2, ""},
        {head + "1250 F2\nstop 9000 closed\n9500 1\nstop 9800 terminated\n", Ending::Stopped, 9800,
         2, "terminated"},
        {head + "1250 F2\n2780 1\n", Ending::Cut, 2780, 2, ""},
        {head + "1250 F2\n2780 1\n27", Ending::Cut, 2780, 2, ""},
        {head + "1250 F2\nend 30", Ending::Cut, 1250, 1, ""},
        {head, Ending::Cut, 0, 0, ""},
        {v1 + "1250 F2\n", Ending::Cut, 1250, 1, ""},
        {v1 + "1250 F2\nend 3000\n", Ending::Ended, 1250, 1, ""},
    };
    for (const Case& c : cases) {
        const auto read = readRecording(c.text);
        ASSERT_TRUE(std::holds_alternative<Recording>(read)) << c.text;
        const Recording& recording = std::get<Recording>(read);
        EXPECT_EQ(recording.ending, c.ending) << c.text;
        EXPECT_EQ(recording.continuePoint(), c.continuePoint) << c.text;
        EXPECT_EQ(recording.keys.size(), c.keys) << c.text;
        EXPECT_EQ(recording.stopWord, c.stopWord) << c.text;
        EXPECT_EQ(recording.wholeLength, c.text.rfind('\n') + 1) << c.text;
    }
}

// What an editor may do to a kept game (a byte order mark, CR LF line ends, blank lines at
// the end) reads as the game it was; a game continued goes on after its last line.
TEST(Recording, ReadsAGameAnEditorSavedAgain) {
    const std::string plain = head + "1250 F2\nstop 9000 closed\n";
    const std::string mark = "\xef\xbb\xbf";
    struct Case {
        std::string text;
        std::size_t wholeLength;
    };
    const Case cases[] = {
        {mark + plain, mark.size() + plain.size()},
        {plain + "\n\n", plain.size()},
        {plain + "\r\n\n", plain.size()},
        {"brivantelo-recording 2\r\nstart 21:14:03.57\r\n1250 F2\r\nstop 9000 closed\r\n\r\n",
         plain.size() + 4},
    };
    for (const Case& c : cases) {
        const auto read = readRecording(c.text);
        ASSERT_TRUE(std::holds_alternative<Recording>(read)) << c.text;
        const Recording& recording = std::get<Recording>(read);
        EXPECT_EQ(recording.keys.size(), 1U) << c.text;
        EXPECT_EQ(recording.continuePoint(), 9000) << c.text;
        EXPECT_EQ(recording.wholeLength, c.wholeLength) << c.text;
    }
    for (const std::string& blank : {std::string("\n\n"), mark + "\n", plain + "\n \n"}) {
        EXPECT_TRUE(std::holds_alternative<RecordingFault>(readRecording(blank))) << blank;
    }
}

TEST(Recording, RefusesWhatIsNotAWholeRecordingNamingTheLineAtFault) {
    struct Case {
        std::string text;
        int line;
        std::string what;
    };
    const Case cases[] = {
        {"", 1, "empty"},
        {"\x89PNG\r\n\x1a\n", 1, "not a brivantelo recording"},
        {"brivantelo-recording 2\rstart 21:14:03.57\rend 0\r", 1, "CR alone"},
        {"brivantelo-recording 2\rstart 21:14:03.57\r\n", 1, "CR alone"},
        {"brivantelo-recording 7\nstart 21:14:03.57\nend 0\n", 1, "unknown version 7"},
        {"brivantelo-recording 0\nstart 21:14:03.57\nend 0\n", 1, "unknown version 0"},
        {"brivantelo-recording \x1b[2J\nstart 21:14:03.57\n", 1, "unknown version \\x1b[2J"},
        {"brivantelo-recording 2", 1, "empty"},
        {"brivantelo-recording 2\n", 2, "no start line"},
        {"brivantelo-recording 1\nstart 25:14:03.57\nend 0\n", 2, "garbled start"},
        {"brivantelo-recording 1\n1250 F2\nend 0\n", 2, "garbled start"},
        {head + "1250 F2\n1249 1\nend 2000\n", 4, "backwards"},
        {head + "1250 F2\n2000 Frobnicate\nend 3000\n", 4, "unknown key Frobnicate"},
        {head + "1250 ab\nend 3000\n", 3, "unknown key ab"},
        {head + "1250\nend 3000\n", 3, "garbled key"},
        {head + "12x0 F2\nend 3000\n", 3, "garbled key"},
        {head + "1250 F2\nend soon\n", 4, "garbled end"},
        {head + "1250 F2\nend 1000\n", 4, "before the last key"},
        {head + "end 1000\n1250 F2\n", 4, "after the end line"},
        {head + "end 1000\nstop 1000 closed\n", 4, "after the end line"},
        {head + "1250 F2\nstop 1000 closed\n", 4, "stop comes before"},
        {head + "1250 F2\nstop 2000 closed\n1999 1\n", 5, "backwards"},
        {head + "stop 2000\n", 3, "garbled stop"},
        {head + "604800001 F2\n", 3, "7 days at most"},
        {std::string(longestRecordingBytes + 1, '\n'), 1, "too long"},
        {head + "stop 2000 Closed!\n", 3, "garbled stop"},
        {"brivantelo-recording 1\nstart 21:14:03.57\nstop 2000 closed\n", 3, "garbled key"},
        {head + "1250 " + std::string(100, 'x') + "\n", 3,
         "unknown key xxxxxxxxxxxxxxxxxxxxxxxx..."},
    };
    for (const Case& c : cases) {
        const auto read = readRecording(c.text);
        ASSERT_TRUE(std::holds_alternative<RecordingFault>(read)) << c.text;
        const RecordingFault& fault = std::get<RecordingFault>(read);
        EXPECT_EQ(fault.line, c.line) << c.text;
        EXPECT_NE(fault.what.find(c.what), std::string::npos) << fault.what;
    }
}

// Every key, named and handed back, gives the program the same text again.
TEST(Recording, KeyNamesGiveBackTheSameKeys) {
    Keyboard keyboard;
    keyboard.defineFunctionKey(1, "\x1a");
    keyboard.defineFunctionKey(2, "\xaf");
    const auto check = [&](const std::string& expectedName) {
        const std::string text = keyboard.take();
        const auto name = keyName(keyboard, text);
        ASSERT_TRUE(name.has_value());
        if (!expectedName.empty()) {
            EXPECT_EQ(*name, expectedName);
        }
        EXPECT_TRUE(knownKeyName(*name)) << *name;
        deliverKey(keyboard, *name);
        EXPECT_EQ(keyboard.take(), text) << *name;
    };
    for (int key = static_cast<int>(Key::F1); key <= static_cast<int>(Key::Delete); ++key) {
        keyboard.press(static_cast<Key>(key));
        check("");
    }
    const std::pair<char32_t, const char*> typed[] = {{U'a', "a"},  {U'é', "é"}, {U' ', "Space"},
                                                      {U'»', "F2"}, {U'⌂', "⌂"}, {U'\u00a0', ""}};
    for (const auto& [character, name] : typed) {
        keyboard.type(character);
        check(name);
    }
    for (const auto& [code, name] : {std::pair<int, const char*>{3, "Ctrl+C"}, {26, "F1"}}) {
        keyboard.typeCode(static_cast<std::uint8_t>(code));
        check(name);
    }
}

// A folder of its own for a test's files, removed with them at the end.
class Folder {
  public:
    Folder() {
        char name[] = "/tmp/brivantelo-recording-XXXXXX";
        path_ = mkdtemp(name) != nullptr ? name : "";
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A game's file taken away while it is played (removed, or another put at its name) is
// found at the next line: the game so far and on goes to its name again, or beside the file
// that took it, and the player is told where.
TEST(RecordingFile, KeepsTheGameWhenItsFileIsTakenAway) {
    for (const bool replaced : {false, true}) {
        Folder folder;
        ASSERT_FALSE(folder.file("").empty());
        const std::string path = folder.file("game.txt");
        std::string error;
        auto file = RecordingFile::create(path, error);
        ASSERT_TRUE(file) << error;
        ASSERT_TRUE(file->writeLine("start 21:14:03.57"));
        ASSERT_EQ(std::remove(path.c_str()), 0);
        if (replaced) {
            std::ofstream(path) << "someone else's\n";
        }
        EXPECT_TRUE(file->writeLine("1250 F2"));
        EXPECT_TRUE(file->writeLine("2780 1"));
        EXPECT_TRUE(file->error().empty()) << file->error();
        const std::string kept = replaced ? path + ".1" : path;
        EXPECT_NE(file->moved().find(replaced ? "was replaced" : "was removed"), std::string::npos)
            << file->moved();
        EXPECT_TRUE(file->moved().ends_with("kept in " + kept)) << file->moved();
        EXPECT_EQ(contents(kept), "brivantelo-recording 2\nstart 21:14:03.57\n1250 F2\n2780 1\n");
        if (replaced) {
            EXPECT_EQ(contents(path), "someone else's\n");
        }
    }
}

// A file made for a game that never started (its front end could not open) leaves the name
// free again; one the game wrote to stays.
TEST(RecordingFile, AGameThatNeverStartedLeavesNoFile) {
    Folder folder;
    std::string error;
    const std::string unplayed = folder.file("unplayed.txt");
    RecordingFile::create(unplayed, error)->removeIfUnplayed();
    EXPECT_FALSE(std::filesystem::exists(unplayed));
    const std::string played = folder.file("played.txt");
    auto file = RecordingFile::create(played, error);
    ASSERT_TRUE(file->writeLine("start 21:14:03.57"));
    file->removeIfUnplayed();
    EXPECT_TRUE(std::filesystem::exists(played));
}

}  // namespace
}  // namespace brivantelo
