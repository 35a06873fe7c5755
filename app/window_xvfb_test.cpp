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
#include <string>
#include <thread>
#include <vector>

#include "frame/frame_renderer.h"
#include "frame/presentation.h"
#include "testing/game_driver.h"
#include "testing/spawn_child.h"
#include "testing/whole_program.h"
#include "testing/xvfb.h"

extern char** environ;

// Asks the window to close as a window manager would (WM_DELETE_WINDOW).
bool closeWindow(const std::string& display, unsigned long window);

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

}  // namespace
}  // namespace brivantelo::window
