// Figures of the window front end, measured on a virtual X server of its own: CPU while the
// menu waits, time to render and to present one frame, the audio buffer's latency, the time
// from start to the first frame on the screen, and the peak resident memory.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame/frame_renderer.h"
#include "frame/presentation.h"
#include "testing/spawn_child.h"
#include "testing/xvfb.h"

// Figures that need no window come first: frameFigures times the renderer and scaler in this
// process. main then starts a virtual X server, launches the game as a child on it five times, and
// detects the first frame by polling one desktop pixel. The fifth child stays alive, is driven by
// key presses through xdotool, and is sampled through /proc for CPU time, wakeups and memory.
// Those samples must come before the final kill and waitpid.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace bw = brivantelo::frame;

pid_t spawn(std::vector<std::string> args, const std::vector<std::string>& extraEnv) {
    return brivantelo::test::spawnChild(std::move(args), extraEnv, true);
}

// CPU time and wakeups (voluntary context switches) summed over all the game's threads:
// schedstat counts nanoseconds, where /proc/<pid>/stat counts whole clock ticks of 10 ms.
struct Load {
    double cpuSeconds = 0;
    double wakeups = 0;
};
// The counters are totals since each thread began, so only the difference of two calls means
// anything. A thread that ends in between drops out of the second sum. The process must still
// exist: directory_iterator throws if the task directory cannot be opened.
Load load(pid_t pid) {
    Load total;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream stat(task.path() / "schedstat");
        double nanoseconds = 0;
        // Only the first field is read, the time spent on a CPU: 5,000,000 ns adds 0.005 s.
        if (stat >> nanoseconds) {
            total.cpuSeconds += nanoseconds / 1e9;
        }
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            // Matching at position 0 keeps the nonvoluntary_ctxt_switches line out of the sum.
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                total.wakeups += std::stod(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

long peakRssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // stol skips the padding before the number and stops at the kB unit after it.
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. An even
// count gives the upper of the two middle values: 2000 times yield index 1000, 5 yield index 2.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void frameFigures() {
    auto frame = std::make_unique<bw::Frame>();
    auto display = std::make_unique<brivantelo::Display>();
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // The character code wraps at 256, so the text varies across the screen: row 25,
            // column 80 gives 2000, stored as 208.
            display->text.at(row, column) = {static_cast<std::uint8_t>(row * column), 14, 1};
        }
    }
    for (const auto mode : {brivantelo::VideoMode::Text, brivantelo::VideoMode::Graphics}) {
        display->mode = mode;
        std::vector<double> times;
        for (int i = 0; i < 2000; ++i) {
            const auto t0 = Clock::now();
            bw::renderFrame(*display, (i & 1) != 0, *frame);
            times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        std::printf("render one 640x400 frame (%s): median %.1f us\n",
                    mode == brivantelo::VideoMode::Text ? "80-column text" : "graphics page",
                    median(times));
    }
    const bw::Scaler scaler(1067, 800);
    std::vector<std::uint32_t> window(1067 * 800);
    std::vector<double> times;
    for (int i = 0; i < 200; ++i) {
        const auto t0 = Clock::now();
        // The frame still holds the last graphics page rendered above, so that is the picture
        // being scaled.
        scaler.draw(*frame, 0, 0, 800, window.data(), 1067);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::printf("scale the whole frame into a 1067x800 window: median %.1f us\n", median(times));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string game = argc > 1 ? argv[1] : BRIVANTELO_EXECUTABLE;
    frameFigures();
    // These figures are computed from constants, not measured: 512 / 48 is 10.7 ms and 1024 / 48
    // is 21.3 ms.
    std::printf(
        "audio: 512-sample buffers at 48 kHz = %.1f ms per callback; sounds are placed "
        "1024 samples (%.1f ms) ahead of the callback\n",
        512 / 48.0, 1024 / 48.0);

    // The -br option makes the bare desktop black, so a nonzero pixel means that a window is
    // showing.
    const brivantelo::test::Xvfb server("1280x1024x24", {"-br"});
    const std::string& display = server.display();
    ::Display* x = display.empty() ? nullptr : XOpenDisplay(display.c_str());
    if (x == nullptr) {
        std::fprintf(stderr, "window_bench: Xvfb did not start\n");
        return 1;
    }
    const Window root = DefaultRootWindow(x);
    // A failed read gives 0, the same as black, so the polling loops take it for no window.
    auto rootPixel = [&](int px, int py) {
        XImage* image = XGetImage(x, root, px, py, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = image != nullptr ? XGetPixel(image, 0, 0) : 0;
        if (image != nullptr) {
            XDestroyImage(image);
        }
        return pixel;
    };

    std::vector<double> startTimes;
    pid_t child = -1;
    for (int run = 0; run < 5; ++run) {
        const auto t0 = Clock::now();
        child = spawn({game, "--window"}, {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"});
        // The title screen's brown background appears in the middle of the desktop.
        while (rootPixel(640, 300) == 0 && Clock::now() - t0 < 10s) {
            std::this_thread::sleep_for(200us);
        }
        startTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (run < 4) {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
            // The desktop must be black again before the next launch, or that run would see the
            // old window and record almost no start time. The 10 s limit still counts from this
            // run's launch.
            while (rootPixel(640, 300) != 0 && Clock::now() - t0 < 10s) {
                std::this_thread::sleep_for(1ms);
            }
        }
    }
    std::printf("start to first frame on the screen: median %.1f ms of 5 (max %.1f)\n",
                median(startTimes), *std::max_element(startTimes.begin(), startTimes.end()));

    // To the menu, then let it wait for a key.
    std::system(("DISPLAY=" + display + " xdotool key space >/dev/null 2>&1").c_str());
    std::this_thread::sleep_for(1s);
    // Divides by the measured wall time, since a sleep can overrun. For example, 0.02 s of CPU
    // over 10 s is 2 per mille.
    const auto waiting = [child](const char* screen, std::chrono::seconds seconds) {
        const Load before = load(child);
        const auto w0 = Clock::now();
        std::this_thread::sleep_for(seconds);
        const Load after = load(child);
        const double wall = std::chrono::duration<double>(Clock::now() - w0).count();
        std::printf("while %s waits: %.2f per mille of one core, %.1f wakeups/s\n", screen,
                    1000 * (after.cpuSeconds - before.cpuSeconds) / wall,
                    (after.wakeups - before.wakeups) / wall);
    };
    waiting("the menu (blinking)", 10s);

    // Some screens, for the peak: the instructions and back.
    std::system(("DISPLAY=" + display + " xdotool key F1 >/dev/null 2>&1").c_str());
    std::this_thread::sleep_for(1s);
    waiting("the instructions page (still)", 5s);
    // Read while the child is alive, because an ended process no longer reports its memory lines.
    std::printf("peak resident memory: %.1f MB\n", static_cast<double>(peakRssKb(child)) / 1024);

    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(x);
    return 0;
}
