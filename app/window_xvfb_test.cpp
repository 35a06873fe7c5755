// The game in a real window on a virtual X server: keys sent with xdotool, screenshots taken
// with ImageMagick's import and compared with the frame of the same screen on the headless
// machine, and the sound captured by SDL's disk audio driver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "console/screen_text.h"
#include "flow/main_flow.h"
#include "frame/frame_renderer.h"
#include "frame/presentation.h"
#include "recording/recording.h"
#include "testing/game_driver.h"
#include "testing/spawn_child.h"
#include "testing/whole_program.h"
#include "testing/xvfb.h"

extern char** environ;

// Asks the window to close as a window manager would (WM_DELETE_WINDOW).
bool closeWindow(const std::string& display, unsigned long window);
// The window's title as a taskbar shows it (_NET_WM_NAME), or "".
std::string windowTitle(const std::string& display, unsigned long window);
// How often the window's title was set while `span` passed.
int titleChangesDuring(const std::string& display, unsigned long window,
                       std::chrono::milliseconds span);
// When the window's pixels changed while `span` passed, in seconds from its start.
std::vector<double> pictureChangesDuring(const std::string& display, unsigned long window,
                                         std::chrono::milliseconds span);

namespace brivantelo::window {
namespace {

using namespace frame;
using test::spawnChild;

using namespace std::chrono_literals;

bool onPath(const char* program) {
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            text.append(buffer, n);
        }
        pclose(pipe);
    }
    return text;
}

// A child process that this test started, ended by its own pid.
class Child {
  public:
    Child(std::vector<std::string> args, const std::vector<std::string>& extraEnv)
        : pid_(spawnChild(std::move(args), extraEnv, false)) {}
    ~Child() {
        if (pid_ > 0 && !exitStatus_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    // The exit status once the child has ended within `limit`.
    std::optional<int> waitForExit(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!exitStatus_ && std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else {
                std::this_thread::sleep_for(20ms);
            }
        }
        return exitStatus_;
    }
    bool running() { return !waitForExit(0ms); }
    void signal(int number) const { kill(pid_, number); }

  private:
    pid_t pid_ = -1;
    std::optional<int> exitStatus_;
};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    std::uint32_t at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    }
};

// A binary PPM (P6, 8 bits) as import writes it.
std::optional<Screenshot> parsePpm(const std::string& data) {
    std::size_t pos = 0;
    auto token = [&]() {
        while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos]))) {
            ++pos;
        }
        const std::size_t start = pos;
        while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) {
            ++pos;
        }
        return data.substr(start, pos - start);
    };
    if (token() != "P6") {
        return std::nullopt;
    }
    Screenshot shot;
    shot.width = std::atoi(token().c_str());
    shot.height = std::atoi(token().c_str());
    if (token() != "255") {
        return std::nullopt;
    }
    ++pos;
    const std::size_t bytes = static_cast<std::size_t>(shot.width) * shot.height * 3;
    if (shot.width <= 0 || data.size() < pos + bytes) {
        return std::nullopt;
    }
    shot.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(pos),
                    data.begin() + static_cast<std::ptrdiff_t>(pos + bytes));
    return shot;
}

bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        if (std::abs(d) > 26) {
            return false;
        }
    }
    return true;
}

// How much of the window shows what it should: each of its pixels against the model's frame
// scaled to the window's size as the window scales it, border included. The screenshot
// passes through the X server's colour conversion, so near is enough.
double agreement(const Screenshot& shot, const Frame& frame, std::uint32_t border) {
    const Scaler scaler(shot.width, shot.height);
    std::vector<std::uint32_t> wanted(static_cast<std::size_t>(shot.width) *
                                      static_cast<std::size_t>(shot.height));
    scaler.draw(frame, border, 0, shot.height, wanted.data(), shot.width);
    std::size_t good = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * shot.width + x;
            good += near(shot.at(x, y), wanted[i]) ? 1 : 0;
        }
    }
    return static_cast<double>(good) / static_cast<double>(wanted.size());
}

// Whether `condition` comes true within a deadline generous enough for a busy machine.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// What a race showed: who won, and the cash on the betting screen after it, with the
// model times at which they stood on the screen.
struct RaceOutcome {
    std::string winner;
    long long winnerMilliseconds = 0;
    std::string cash;
    long long cashMilliseconds = 0;
};

class WindowTest : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"}) {
            if (!onPath(tool)) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        server_ = std::make_unique<test::Xvfb>();
        display_ = server_->display();
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        ASSERT_FALSE(xdo("getdisplaygeometry").empty()) << "Xvfb does not answer";
    }

    std::string xdo(const std::string& args) {
        return output("DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null");
    }

    // The window's pixels, or with `root` the whole screen's.
    std::optional<Screenshot> screenshot(bool root = false) {
        return parsePpm(output("import -display " + display_ + " -window " +
                               (root ? std::string("root") : window_) +
                               " -depth 8 ppm:- 2>/dev/null"));
    }

    // Waits until the window (with `root`, the screen) shows the frame of `display` (either
    // blink phase).
    testing::AssertionResult shows(const Display& display, bool root = false) {
        auto on = std::make_unique<Frame>();
        auto off = std::make_unique<Frame>();
        renderFrame(display, true, *on);
        renderFrame(display, false, *off);
        double best = 0;
        if (eventually([&] {
                if (const auto shot = screenshot(root)) {
                    const std::uint32_t border = borderRgb(display);
                    best = std::max(
                        {best, agreement(*shot, *on, border), agreement(*shot, *off, border)});
                }
                return best >= 0.995;
            })) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "the window agrees with the model's frame on only "
                                           << best * 100 << " % of the pixels";
    }

    void key(const std::string& keys) { xdo("key --clearmodifiers " + keys); }
    void type(const std::string& text) { xdo("type --delay 30 '" + text + "'"); }

    // Waits for the game's window, whose title matches `title`, and gives it the keys.
    testing::AssertionResult findWindow(const std::string& title = "^Brivantelo$") {
        if (!eventually([&] {
                window_ = xdo("search --name '" + title + "'");
                window_ = window_.substr(0, window_.find('\n'));
                return !window_.empty();
            })) {
            return testing::AssertionFailure() << "no window titled " << title << " appeared";
        }
        xdo("windowfocus --sync " + window_);
        return testing::AssertionSuccess();
    }

    // Waits until the window's title is `wanted`.
    testing::AssertionResult titled(const std::string& wanted) {
        std::string seen;
        if (eventually(
                [&] { return (seen = windowTitle(display_, std::stoul(window_))) == wanted; },
                10s)) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
               << "the title is \"" << seen << "\", not \"" << wanted << "\"";
    }

    // Types `text` and presses `key` (an xdotool key name, or none) in the window, waits till
    // the game has taken them all (its recording in `file` then has `keys` keys), and till
    // the window shows the screen the game waits at next.
    testing::AssertionResult play(const std::string& file, const std::string& text,
                                  const std::string& key, std::size_t& keys);
    // The race that `file`'s last key started, as the window shows it: the winner, then the
    // betting screen with the cash.
    RaceOutcome watchRace(const std::string& file);

    std::unique_ptr<test::Xvfb> server_;
    std::string display_;
    std::string window_;
};

std::vector<float> samplesOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> samples(bytes.size() / sizeof(float));
    if (!samples.empty()) {
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    }
    return samples;
}

// The pitch of the last stretch of sound in a recording.
double pitchOfLastSound(const std::vector<float>& s, double& seconds) {
    std::ptrdiff_t end = static_cast<std::ptrdiff_t>(s.size()) - 1;
    while (end > 0 && std::fabs(s[static_cast<std::size_t>(end)]) < 0.05F) {
        --end;
    }
    std::ptrdiff_t start = end;
    int quiet = 0;
    while (start > 0 && quiet < 200) {
        quiet = std::fabs(s[static_cast<std::size_t>(start)]) < 0.05F ? quiet + 1 : 0;
        --start;
    }
    start += quiet;
    seconds = static_cast<double>(end - start) / 48000;
    int changes = 0;
    for (std::ptrdiff_t i = start + 100; i < end - 100; ++i) {
        changes +=
            (s[static_cast<std::size_t>(i)] >= 0) != (s[static_cast<std::size_t>(i - 1)] >= 0);
    }
    return changes / 2.0 / (static_cast<double>(end - start - 200) / 48000);
}

TEST_F(WindowTest, PlaysTheGameInARealWindow) {
    // A file of this run's own, so that runs side by side do not record into each other.
    const std::string audio =
        testing::TempDir() + "brivantelo_window_audio_" + std::to_string(getpid()) + ".raw";
    Child game({BRIVANTELO_EXECUTABLE, "--window"},
               {"DISPLAY=" + display_, "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio,
                // D-Bus, X11 and SDL keep some memory to the end on purpose.
                "LSAN_OPTIONS=suppressions=" BRIVANTELO_LSAN_SUPPRESSIONS});
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(eventually([&] {
        window_ = xdo("search --name '^Brivantelo$'");
        window_ = window_.substr(0, window_.find('\n'));
        return !window_.empty();
    })) << "no window appeared";
    xdo("windowfocus --sync " + window_);
    // The window opens at the largest 4:3 in nine tenths of this 1280 × 1024 desktop.
    const auto first = screenshot();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 1152);
    EXPECT_EQ(first->height, 864);

    // The same screens on the headless machine, step by step with the window.
    GameDriver model(test::wholeProgram);
    ASSERT_TRUE(model.runUntilTextAt(23, 27, "Premi un tasto per iniziare."));
    ASSERT_TRUE(model.runUntilKeyWait());
    EXPECT_TRUE(shows(model.machine().display)) << "title\n" << model.screenDump();

    key("space");
    model.type(" ");
    ASSERT_TRUE(model.runUntilTextAt(23, 7, "Suono"));
    ASSERT_TRUE(model.runUntilKeyWait());
    EXPECT_TRUE(shows(model.machine().display)) << "menu\n" << model.screenDump();

    // Ctrl+Pause only beeps: the menu stays, and the beep reaches the sound device.
    key("ctrl+Pause");
    double beepSeconds = 0;
    double beepPitch = 0;
    // The whole beep is in the recording once some silence follows it.
    EXPECT_TRUE(eventually([&] {
        const std::vector<float> samples = samplesOf(audio);
        beepPitch = pitchOfLastSound(samples, beepSeconds);
        return beepSeconds > 0.2 && samples.size() > 48000 &&
               std::all_of(samples.end() - 4800, samples.end(),
                           [](float sample) { return std::fabs(sample) < 0.05F; });
    })) << "no beep was heard";
    EXPECT_TRUE(game.running());
    EXPECT_TRUE(shows(model.machine().display)) << "menu after Ctrl+Pause";
    EXPECT_NEAR(beepPitch, 1193182.0 / 1491, 3.0);
    EXPECT_NEAR(beepSeconds, 0.25, 0.01);

    // A window of another shape: the picture fills its height at 4:3 (867 × 650, not the
    // 533 × 400 of whole multiples), centred, with the border beside it.
    xdo("windowmove " + window_ + " 0 0");
    xdo("windowsize " + window_ + " 900 650");
    std::optional<Screenshot> resized;
    EXPECT_TRUE(eventually([&] {
        resized = screenshot();
        return resized && resized->width == 900 && resized->height == 650 &&
               resized->at(884, 10) == borderRgb(model.machine().display);
    })) << "the window did not take its new size";
    if (resized) {
        EXPECT_EQ(resized->width, 900);
        const std::uint32_t border = borderRgb(model.machine().display);
        EXPECT_EQ(resized->at(0, 0), border);
        EXPECT_EQ(resized->at(15, 600), border);
        EXPECT_EQ(resized->at(899, 649), border);
        EXPECT_EQ(resized->at(884, 10), border);
        EXPECT_NE(resized->at(20, 20), border);  // the menu's blue, not the border
    }
    EXPECT_TRUE(shows(model.machine().display)) << "menu in a resized window";

    // F11 without a window manager: the whole screen, the picture neither cropped nor
    // shifted; F11 again gives the window back.
    key("F11");
    EXPECT_TRUE(shows(model.machine().display, true)) << "menu in full screen";
    key("F11");
    EXPECT_TRUE(eventually([&] {
        const auto shot = screenshot();
        return shot && shot->width == 900;
    })) << "F11 did not give the window back";

    // F1: the instructions, and any key back to the menu.
    key("F1");
    model.press(Key::F1);
    ASSERT_TRUE(model.runUntilKeyWait());
    EXPECT_TRUE(shows(model.machine().display)) << "instructions\n" << model.screenDump();
    key("space");
    model.type(" ");
    ASSERT_TRUE(model.runUntilTextAt(23, 7, "Suono"));
    ASSERT_TRUE(model.runUntilKeyWait());
    EXPECT_TRUE(shows(model.machine().display)) << "menu again\n" << model.screenDump();

    // Ctrl+Z types character 26, which is what F1 gives the game: the instructions too.
    key("ctrl+z");
    model.press(Key::F1);
    ASSERT_TRUE(model.runUntilKeyWait());
    EXPECT_TRUE(shows(model.machine().display)) << "instructions by Ctrl+Z\n" << model.screenDump();
    key("space");
    model.type(" ");
    ASSERT_TRUE(model.runUntilTextAt(23, 7, "Suono"));
    ASSERT_TRUE(model.runUntilKeyWait());

    key("F2");
    model.press(Key::F2);
    ASSERT_TRUE(model.runUntilTextAt(10, 14, "Quanti giocatori (1-4)? "));
    type("2");
    key("Return");
    model.type("2\n");
    ASSERT_TRUE(model.runUntilKeyWait());
    // Typed text arrives as Unicode and is shown in code page 437.
    type("èva");
    model.type("èva");
    ASSERT_TRUE(model.runUntilKeyWait());
    EXPECT_TRUE(shows(model.machine().display)) << "a name being typed\n" << model.screenDump();

    // Closing the window ends the program at once and cleanly.
    ASSERT_TRUE(closeWindow(display_, std::stoul(window_)));
    EXPECT_EQ(game.waitForExit(3000ms), 0);
    std::remove(audio.c_str());
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<Recording> recordingIn(const std::string& text) {
    auto read = readRecording(text);
    if (auto* recording = std::get_if<Recording>(&read)) {
        return std::move(*recording);
    }
    return std::nullopt;
}

// The recording in `text`, as the game being watched has written it so far.
Recording recordingWritten(const std::string& text) {
    auto recording = recordingIn(text);
    if (!recording) {
        ADD_FAILURE() << "not a recording:\n" << text;
    }
    return recording.value_or(Recording{});
}

std::size_t keysIn(const std::string& path) {
    const auto recording = recordingIn(fileText(path));
    return recording ? recording->keys.size() : 0;
}

std::string lastLineOf(const std::string& path) {
    std::string text = fileText(path);
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text.substr(text.rfind('\n') + 1);
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The first row of the screen that holds `text`, without the blanks around it.
std::string rowWith(const GameDriver& game, const std::string& text) {
    for (int row = 1; row <= TextScreen::rows; ++row) {
        if (game.row(row).find(text) != std::string::npos) {
            return trimmed(game.row(row));
        }
    }
    return {};
}

// A file of this run's own, so that runs side by side do not write into each other: none
// of that name is left from before, and it is gone again however the test ends, unless the
// test failed (it is kept then, to be looked at).
class TestFile {
  public:
    explicit TestFile(const std::string& name)
        : path_(testing::TempDir() + "brivantelo_" + name + "_" + std::to_string(getpid()) +
                ".txt") {
        std::remove(path_.c_str());
    }
    ~TestFile() {
        if (testing::Test::HasFailure()) {
            std::printf("kept: %s\n", path_.c_str());
        } else {
            std::remove(path_.c_str());
        }
    }
    TestFile(const TestFile&) = delete;
    TestFile& operator=(const TestFile&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The game kept in a recording so far, played on from where it stops on the headless
// machine with no more keys: the screens the window goes on to show.
class PlayedOn {
  public:
    explicit PlayedOn(const std::string& path)
        : writer_(fileText(path)),
          game_(continuedProgram(runProgram, recordingWritten(writer_.text()), writer_)) {}

    GameDriver& game() { return game_; }
    const Display& display() const { return game_.machine().display; }
    // The model time now, in the recording's whole milliseconds.
    long long milliseconds() const { return std::llround(game_.now() * 1000); }

  private:
    RecordingText writer_;
    GameDriver game_;
};

testing::AssertionResult WindowTest::play(const std::string& file, const std::string& text,
                                          const std::string& keyName, std::size_t& keys) {
    if (!text.empty()) {
        type(text);
    }
    if (!keyName.empty()) {
        key(keyName);
    }
    keys += text.size() + (keyName.empty() ? 0 : 1);
    if (!eventually([&] { return keysIn(file) >= keys; })) {
        return testing::AssertionFailure() << "the game took " << keysIn(file) << " keys, not "
                                           << keys << ", after \"" << text << "\" " << keyName;
    }
    PlayedOn model(file);
    if (auto waiting = model.game().runUntilKeyWait(); !waiting) {
        return waiting;
    }
    return shows(model.display()) << " after \"" << text << "\" " << keyName << "\n"
                                  << model.game().screenDump();
}

// The race that `file`'s last key started, as the window shows it: the winner, then the
// betting screen with the cash.
RaceOutcome WindowTest::watchRace(const std::string& file) {
    RaceOutcome outcome;
    PlayedOn model(file);
    EXPECT_TRUE(model.game().runUntilText("Ha vinto"));
    outcome.winner = rowWith(model.game(), "Ha vinto");
    outcome.winnerMilliseconds = model.milliseconds();
    EXPECT_TRUE(shows(model.display())) << "the winner\n" << model.game().screenDump();
    EXPECT_TRUE(model.game().runUntilKeyWait());
    outcome.cash = rowWith(model.game(), "Ugo $");
    outcome.cashMilliseconds = model.milliseconds();
    EXPECT_TRUE(shows(model.display())) << "the cash after the race\n" << model.game().screenDump();
    EXPECT_NE(outcome.winner, "");
    EXPECT_NE(outcome.cash, "");
    return outcome;
}

// The intervals between the steps of a race: each run of changes to the window's pixels
// closer together than a tenth of a second is one step.
std::vector<double> stepIntervals(const std::vector<double>& changes) {
    std::vector<double> steps;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (i == 0 || changes[i] - changes[i - 1] > 0.1) {
            steps.push_back(changes[i]);
        }
    }
    std::vector<double> intervals;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        intervals.push_back(steps[i] - steps[i - 1]);
    }
    return intervals;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string headlessScreenAt(const std::string& file, long long milliseconds) {
    return output(std::string(BRIVANTELO_EXECUTABLE) + " --headless --replay='" + file +
                  "' --at=" + std::to_string(milliseconds) + " 2>&1");
}

// A game recorded in the window and closed in the middle goes on where it stopped, in a
// new window that shows that screen at once; the two halves are one game, which the
// headless machine plays back with the same winners and cash. On the way the race's steps
// are timed in the window.
TEST_F(WindowTest, AGameClosedInTheMiddleGoesOnWhereItStopped) {
    const TestFile kept("closed_game");
    const std::string& file = kept.path();
    const std::vector<std::string> environment{
        "DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy",
        "LSAN_OPTIONS=suppressions=" BRIVANTELO_LSAN_SUPPRESSIONS};
    std::size_t keys = 0;
    RaceOutcome first;
    long long stoppedAt = 0;
    {
        Child game({BRIVANTELO_EXECUTABLE, "--window", "--record=" + file}, environment);
        ASSERT_TRUE(game.started());
        ASSERT_TRUE(findWindow());
        ASSERT_TRUE(eventually([&] { return recordingIn(fileText(file)).has_value(); }));
        {
            PlayedOn model(file);
            ASSERT_TRUE(model.game().runUntilKeyWait());
            EXPECT_TRUE(shows(model.display())) << "title";
        }
        const struct {
            const char* text;
            const char* key;
        } steps[] = {{"", "space"},     {"", "F2"},      {"1", "Return"},
                     {"Ugo", "Return"}, {"3", "Return"}, {"100", "Return"}};
        for (const auto& step : steps) {
            ASSERT_TRUE(play(file, step.text, step.key, keys));
        }
        // The race: its steps timed in the window, for its first twelve seconds (the horses
        // set off after about four).
        key("space");
        ++keys;
        ASSERT_TRUE(eventually([&] { return keysIn(file) >= keys; }));
        const std::vector<double> intervals =
            stepIntervals(pictureChangesDuring(display_, std::stoul(window_), 12000ms));
        const double step = median(intervals);
        std::printf("race step period in the window: median %.1f ms over %zu steps\n", step * 1000,
                    intervals.size());
        RecordProperty("race_step_ms", std::to_string(std::lround(step * 1000)));
        EXPECT_GE(intervals.size(), 15U);
        // Eight ticks of the PC's clock.
        EXPECT_NEAR(step, 8 * 65536.0 / 1193182.0, 0.05);
        first = watchRace(file);

        // Closed at the betting screen: the recording says so.
        ASSERT_TRUE(closeWindow(display_, std::stoul(window_)));
        EXPECT_EQ(game.waitForExit(5000ms), 0);
        std::smatch stop;
        const std::string last = lastLineOf(file);
        ASSERT_TRUE(std::regex_match(last, stop, std::regex("stop ([0-9]+) closed"))) << last;
        stoppedAt = std::stoll(stop[1]);
    }

    RaceOutcome second;
    {
        const auto started = std::chrono::steady_clock::now();
        Child game({BRIVANTELO_EXECUTABLE, "--window", "--continue=" + file}, environment);
        ASSERT_TRUE(game.started());
        ASSERT_TRUE(findWindow());
        PlayedOn model(file);
        ASSERT_TRUE(model.game().runUntilKeyWait());
        EXPECT_EQ(rowWith(model.game(), "Ugo $"), first.cash);
        EXPECT_TRUE(shows(model.display())) << "where the game stopped";
        // The game up to there is played unseen: far sooner than it was played.
        const double shownAfter =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("continued game shown after %.2f s (%.1f s of game played up to there)\n",
                    shownAfter, static_cast<double>(stoppedAt) / 1000);
        EXPECT_LT(shownAfter, static_cast<double>(stoppedAt) / 1000 / 2);

        ASSERT_TRUE(play(file, "2", "Return", keys));
        ASSERT_TRUE(play(file, "100", "Return", keys));
        key("space");
        ++keys;
        ASSERT_TRUE(eventually([&] { return keysIn(file) >= keys; }));
        second = watchRace(file);
        // 0 ends the game: the standings, and by themselves the menu, where Esc leaves.
        type("0");
        key("Return");
        keys += 2;
        ASSERT_TRUE(eventually([&] { return keysIn(file) >= keys; }));
        {
            PlayedOn standings(file);
            ASSERT_TRUE(standings.game().runUntilKeyWait());
            EXPECT_TRUE(shows(standings.display())) << "the standings";
            ASSERT_TRUE(standings.game().runUntilTextAt(23, 7, "Suono"));
            ASSERT_TRUE(standings.game().runUntilKeyWait());
            EXPECT_TRUE(shows(standings.display())) << "the menu after the standings";
        }
        key("Escape");
        EXPECT_EQ(game.waitForExit(10000ms), 0);
        EXPECT_TRUE(std::regex_match(lastLineOf(file), std::regex("end [0-9]+")))
            << lastLineOf(file);
    }

    // The whole game played back with no screen: the same winners and cash, where the two
    // halves showed them.
    const auto whole = recordingIn(fileText(file));
    ASSERT_TRUE(whole);
    for (const RaceOutcome& race : {first, second}) {
        const std::string atWinner = headlessScreenAt(file, race.winnerMilliseconds + 100);
        EXPECT_NE(atWinner.find(race.winner), std::string::npos)
            << race.winner << " at " << race.winnerMilliseconds << " ms:\n"
            << atWinner;
        // Just after the screen came, and before the key that answered it.
        long long answered = race.cashMilliseconds + 101;
        for (const RecordedKey& key : whole->keys) {
            if (key.milliseconds > race.cashMilliseconds) {
                answered = std::min(answered, key.milliseconds);
            }
        }
        const std::string atCash = headlessScreenAt(file, answered - 1);
        EXPECT_NE(atCash.find(race.cash), std::string::npos)
            << race.cash << " at " << race.cashMilliseconds << " ms:\n"
            << atCash;
    }
}

// A replay watched in the window: its title says the speed and the pause as Space, + and -
// (the keypad's too) change them, and stays still while they do not; Tab takes the game
// over, and the keys are the game's from there.
TEST_F(WindowTest, AReplayShowsItsStatusInTheTitleAndTabTakesOver) {
    // A game that stays at the title for a while: the viewer acts long before its first key.
    const TestFile kept("replayed_game");
    const std::string& file = kept.path();
    std::ofstream(file) << "brivantelo-recording 2\nstart 12:00:00.00\n60000 Space\n";
    Child game({BRIVANTELO_EXECUTABLE, "--window", "--replay=" + file},
               {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy",
                "LSAN_OPTIONS=suppressions=" BRIVANTELO_LSAN_SUPPRESSIONS});
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(findWindow("^Brivantelo"));
    const std::string replay = "Brivantelo \u2014 Replica ";
    EXPECT_TRUE(titled(replay + "1\u00d7"));

    const struct {
        const char* what;
        std::function<void()> act;
        std::string title;
    } steps[] = {
        {"Space pauses", [&] { key("space"); }, replay + "1\u00d7 \u00b7 in pausa"},
        {"+ is faster", [&] { key("plus"); }, replay + "2\u00d7 \u00b7 in pausa"},
        {"the keypad's + too", [&] { key("KP_Add"); }, replay + "4\u00d7 \u00b7 in pausa"},
        {"- is slower", [&] { key("minus"); }, replay + "2\u00d7 \u00b7 in pausa"},
        {"the keypad's - too", [&] { key("KP_Subtract"); }, replay + "1\u00d7 \u00b7 in pausa"},
        {"+ again", [&] { key("plus"); }, replay + "2\u00d7 \u00b7 in pausa"},
        {"Space goes on", [&] { key("space"); }, replay + "2\u00d7"},
        {"Space pauses again", [&] { key("space"); }, replay + "2\u00d7 \u00b7 in pausa"},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_TRUE(titled(step.title)) << step.what;
    }
    // Set only when it changes: a window manager redraws the title bar for each.
    EXPECT_EQ(titleChangesDuring(display_, std::stoul(window_), 2500ms), 0);

    key("Tab");
    EXPECT_TRUE(titled("Brivantelo"));
    GameDriver model(test::wholeProgram);
    ASSERT_TRUE(test::reachMenu(model));
    ASSERT_TRUE(model.runUntilKeyWait());
    key("space");
    EXPECT_TRUE(shows(model.machine().display)) << "the menu, after Tab\n" << model.screenDump();
    key("F2");
    model.press(Key::F2);
    ASSERT_TRUE(model.runUntilTextAt(10, 14, "Quanti giocatori (1-4)? "));
    ASSERT_TRUE(model.runUntilKeyWait());
    EXPECT_TRUE(shows(model.machine().display)) << "the game's first question\n"
                                                << model.screenDump();
    ASSERT_TRUE(closeWindow(display_, std::stoul(window_)));
    EXPECT_EQ(game.waitForExit(5000ms), 0);
}

// How much of one screenshot of the window shows `display`'s frame, in the blink phase
// nearer to it.
double agreementNow(const std::optional<Screenshot>& shot, const Display& display) {
    if (!shot) {
        return 0;
    }
    auto on = std::make_unique<Frame>();
    auto off = std::make_unique<Frame>();
    renderFrame(display, true, *on);
    renderFrame(display, false, *off);
    const std::uint32_t border = borderRgb(display);
    return std::max(agreement(*shot, *on, border), agreement(*shot, *off, border));
}

// With --lang=en the window shows the English screens as the English game draws them, and
// the keys reach that game: S switches its sound line, F1 opens its rules.
TEST_F(WindowTest, TheWindowShowsTheEnglishMenuAndTakesItsKeys) {
    Child game({BRIVANTELO_EXECUTABLE, "--window", "--lang=en"},
               {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy",
                "LSAN_OPTIONS=suppressions=" BRIVANTELO_LSAN_SUPPRESSIONS});
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(findWindow());
    GameDriver model(gameProgram(Language::English));
    ASSERT_TRUE(model.runUntilTextAt(23, 27, "Press a key and let's begin."));
    ASSERT_TRUE(model.runUntilKeyWait());
    EXPECT_TRUE(shows(model.machine().display)) << "title\n" << model.screenDump();

    key("space");
    model.type(" ");
    ASSERT_TRUE(model.runUntilTextAt(23, 7, "Sound   > on."));
    ASSERT_TRUE(model.runUntilKeyWait());
    EXPECT_TRUE(shows(model.machine().display)) << "menu\n" << model.screenDump();
    // The Italian menu is not near enough to pass for it.
    GameDriver italian(test::wholeProgram);
    ASSERT_TRUE(test::reachMenu(italian));
    ASSERT_TRUE(italian.runUntilKeyWait());
    const auto shot = screenshot();
    const double english = agreementNow(shot, model.machine().display);
    const double other = agreementNow(shot, italian.machine().display);
    std::printf(
        "the English menu in the window: %.2f %% of the pixels as the English model, "
        "%.2f %% as the Italian one\n",
        english * 100, other * 100);
    EXPECT_LT(other, 0.995);
    EXPECT_GT(english, other);

    // The two sound lines differ in a few cells only: the window must be nearer the new one.
    const Display soundOn = model.machine().display;
    key("s");
    model.type("s");
    ASSERT_TRUE(model.runUntilTextAt(23, 7, "Sound   > off."));
    ASSERT_TRUE(model.runUntilKeyWait());
    EXPECT_TRUE(shows(model.machine().display)) << "sound off\n" << model.screenDump();
    const auto switched = screenshot();
    EXPECT_GT(agreementNow(switched, model.machine().display), agreementNow(switched, soundOn));

    key("F1");
    model.press(Key::F1);
    ASSERT_TRUE(model.runUntilTextAt(23, 27, "Press any key to carry on."));
    ASSERT_TRUE(model.runUntilKeyWait());
    EXPECT_TRUE(shows(model.machine().display)) << "the rules\n" << model.screenDump();

    ASSERT_TRUE(closeWindow(display_, std::stoul(window_)));
    EXPECT_EQ(game.waitForExit(5000ms), 0);
}

// A game in a window stopped from outside ends at once, with the exit status of the signal
// that stopped it, and its recording says how; Esc or q stops a replay, and the game
// recorded from it says so.
TEST_F(WindowTest, AGameStoppedFromOutsideSaysHow) {
    const TestFile source("stopped_replay_source");
    const std::string& replayed = source.path();
    std::ofstream(replayed) << "brivantelo-recording 2\nstart 12:00:00.00\n60000 Space\n";
    const struct {
        const char* what;
        bool replay;
        int signal;  // or 0 for the key
        const char* key;
        int status;
        const char* word;
    } cases[] = {
        {"SIGTERM", false, SIGTERM, "", 128 + SIGTERM, "terminated"},
        {"SIGINT", false, SIGINT, "", 128 + SIGINT, "terminated"},
        {"SIGHUP", false, SIGHUP, "", 128 + SIGHUP, "hangup"},
        {"Esc in a replay", true, 0, "Escape", 0, "replay-stopped"},
        {"q in a replay", true, 0, "q", 0, "replay-stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        struct sigaction current {};
        if (c.signal != 0 && sigaction(c.signal, nullptr, &current) == 0 &&
            current.sa_handler == SIG_IGN) {
            // The game would ignore it too, as it came ignored.
            continue;
        }
        const TestFile kept("stopped_game");
        const std::string& file = kept.path();
        std::vector<std::string> args{BRIVANTELO_EXECUTABLE, "--window", "--record=" + file};
        if (c.replay) {
            args.push_back("--replay=" + replayed);
        }
        Child game(args, {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy",
                          "LSAN_OPTIONS=suppressions=" BRIVANTELO_LSAN_SUPPRESSIONS});
        ASSERT_TRUE(game.started());
        ASSERT_TRUE(findWindow("^Brivantelo"));
        // One key taken first, so that the stop comes in the middle of a game.
        if (!c.replay) {
            key("space");
            EXPECT_TRUE(eventually([&] { return keysIn(file) >= 1; }));
        }
        const auto sent = std::chrono::steady_clock::now();
        if (c.signal != 0) {
            game.signal(c.signal);
        } else {
            key(c.key);
        }
        EXPECT_EQ(game.waitForExit(5000ms), c.status);
        std::printf(
            "%s: ended after %.0f ms\n", c.what,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent)
                .count());
        EXPECT_TRUE(
            std::regex_match(lastLineOf(file), std::regex(std::string("stop [0-9]+ ") + c.word)))
            << lastLineOf(file);
    }
}

}  // namespace
}  // namespace brivantelo::window
