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
#include <cstdint>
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

// One race: a player, a bet of 100 on horse 3, the start; as the headless program recorded it.
constexpr const char* raceRecording =
    "brivantelo-recording 2\n"
    "start 12:00:00.00\n"
    "55 Enter\n110 F2\n165 1\n220 Enter\n275 A\n330 n\n385 n\n440 a\n495 Enter\n"
    "550 3\n605 Enter\n660 1\n715 0\n770 0\n825 Enter\n880 Space\n"
    "stop 24066 input-ended\n";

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

// A race, played back from a recording of one (the replay shows it at the pace it was
// played): CPU while the horses run, in rounds.
void raceFigures(const std::string& game, const std::string& display) {
    const std::filesystem::path recording =
        std::filesystem::temp_directory_path() /
        ("window_bench_race_" + std::to_string(getpid()) + ".txt");
    std::ofstream(recording) << raceRecording;
    std::vector<double> raceLoads;
    std::vector<double> raceWakeups;
    for (int round = 0; round < 5; ++round) {
        const pid_t racing =
            spawn({game, "--window", "--sound=off", "--replay=" + recording.string()},
                  {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"});
        // The race starts a second in; the horses run for well over ten seconds.
        std::this_thread::sleep_for(3s);
        const Load before = load(racing);
        const auto w0 = Clock::now();
        std::this_thread::sleep_for(8s);
        const Load after = load(racing);
        const double wall = std::chrono::duration<double>(Clock::now() - w0).count();
        raceLoads.push_back(1000 * (after.cpuSeconds - before.cpuSeconds) / wall);
        raceWakeups.push_back((after.wakeups - before.wakeups) / wall);
        kill(racing, SIGTERM);
        waitpid(racing, nullptr, 0);
    }
    std::filesystem::remove(recording);
    std::printf(
        "while a race runs: median %.2f per mille of one core of 5 rounds (target <= 1.5), "
        "%.1f wakeups/s\n",
        median(raceLoads), median(raceWakeups));
}

// The 50-byte DOS program the emulator runs for the reference: it polls the keyboard and
// redraws a status line, as a 1980s menu does (org 100h: mov ah,1 / int 16h / jnz done /
// mov ah,2 / xor bh,bh / mov dx,1606h / int 10h / mov dx,msg / mov ah,9 / int 21h /
// jmp again / done: mov ax,4c00h / int 21h / msg db 'Suono   > attivo.   $').
constexpr unsigned char pollProgram[] = {
    0xb4, 0x01, 0xcd, 0x16, 0x75, 0x12, 0xb4, 0x02, 0x30, 0xff, 0xba, 0x06, 0x16,
    0xcd, 0x10, 0xba, 0x1d, 0x01, 0xb4, 0x09, 0xcd, 0x21, 0xeb, 0xe8, 0xb8, 0x00,
    0x4c, 0xcd, 0x21, 0x53, 0x75, 0x6f, 0x6e, 0x6f, 0x20, 0x20, 0x20, 0x3e, 0x20,
    0x61, 0x74, 0x74, 0x69, 0x76, 0x6f, 0x2e, 0x20, 0x20, 0x20, 0x24};

bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Whether any pixel of the root window is lit (every third one looked at).
bool anyLit(::Display* x) {
    const Window root = DefaultRootWindow(x);
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, root, &attributes);
    XImage* image =
        XGetImage(x, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    bool lit = false;
    if (image != nullptr) {
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(image->data);
        const long count = static_cast<long>(image->bytes_per_line) / 4 * attributes.height;
        for (long i = 0; i < count && !lit; i += 3) {
            lit = (pixels[i] & 0xFFFFFFU) != 0;
        }
        XDestroyImage(image);
    }
    return lit;
}

// Milliseconds from starting `args` to its first lit pixel on a black screen; the program
// is left running in `started`.
double timeToFirstPixel(::Display* x, const std::vector<std::string>& args,
                        const std::string& display, pid_t& started) {
    const auto t0 = Clock::now();
    started = spawn(args, {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"});
    while (!anyLit(x) && Clock::now() - t0 < 15s) {
        std::this_thread::sleep_for(200us);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Ends `child` (killed if it is still there two seconds after SIGTERM) and waits for the
// screen to be black again.
void endAndWaitForBlack(::Display* x, pid_t child) {
    kill(child, SIGTERM);
    const auto asked = Clock::now();
    while (waitpid(child, nullptr, WNOHANG) == 0) {
        if (Clock::now() - asked > 2s) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    const auto t0 = Clock::now();
    while (anyLit(x) && Clock::now() - t0 < 10s) {
        std::this_thread::sleep_for(1ms);
    }
}

// Start to first frame, in rounds alternating with the emulator's window where DOSBox is
// installed; returns the game of the last round, still running.
pid_t firstFrames(::Display* x, const std::string& game, const std::string& display) {
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("window_bench_" + std::to_string(getpid()));
    const bool reference = onPath("dosbox");
    std::vector<std::string> emulator;
    if (reference) {
        std::filesystem::create_directories(work);
        std::ofstream(work / "POLL.COM", std::ios::binary)
            .write(reinterpret_cast<const char*>(pollProgram), sizeof pollProgram);
        std::ofstream(work / "dosbox.conf")
            << "[sdl]\noutput=surface\n[cpu]\ncycles=auto\n[mixer]\nnosound=true\n"
            << "[autoexec]\nmount c " << work.string() << "\nc:\nPOLL.COM\n";
        emulator = {"dosbox", "-conf", (work / "dosbox.conf").string()};
    }
    constexpr int rounds = 7;
    std::vector<double> ours;
    std::vector<double> theirs;
    pid_t child = -1;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(timeToFirstPixel(x, {game, "--window"}, display, child));
        if (round + 1 < rounds || reference) {
            endAndWaitForBlack(x, child);
        }
        if (reference) {
            pid_t emulated = -1;
            theirs.push_back(timeToFirstPixel(x, emulator, display, emulated));
            endAndWaitForBlack(x, emulated);
        }
    }
    std::filesystem::remove_all(work);
    std::printf("start to first frame on the screen: median %.1f ms of %d (max %.1f)", median(ours),
                rounds, *std::max_element(ours.begin(), ours.end()));
    if (reference) {
        std::printf(
            "; DOSBox starting a polling program, alternating: median %.1f ms; "
            "%.2fx (target <= 0.8x)\n",
            median(theirs), median(ours) / median(theirs));
        // The game again, for the figures that follow.
        timeToFirstPixel(x, {game, "--window"}, display, child);
    } else {
        std::printf("; no DOSBox here for the reference (apt-get install dosbox)\n");
    }
    return child;
}

// The game started in `child`: CPU while its menu and a still screen wait, and its peak
// memory.
void waitingFigures(pid_t child, const std::string& display) {
    // To the menu, then let it wait for a key.
    std::system(("DISPLAY=" + display + " xdotool key space >/dev/null 2>&1").c_str());
    std::this_thread::sleep_for(1s);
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
    std::printf("peak resident memory: %.1f MB\n", static_cast<double>(peakRssKb(child)) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string game = argc > 1 ? argv[1] : BRIVANTELO_EXECUTABLE;
    frameFigures();
    std::printf(
        "audio: 512-sample buffers at 48 kHz = %.1f ms per callback; sounds are placed "
        "1024 samples (%.1f ms) ahead of the callback\n",
        512 / 48.0, 1024 / 48.0);

    const brivantelo::test::Xvfb server("1280x1024x24", {"-br"});
    const std::string& display = server.display();
    ::Display* x = display.empty() ? nullptr : XOpenDisplay(display.c_str());
    if (x == nullptr) {
        std::fprintf(stderr, "window_bench: Xvfb did not start\n");
        return 1;
    }
    const pid_t child = firstFrames(x, game, display);
    waitingFigures(child, display);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);

    raceFigures(game, display);
    XCloseDisplay(x);
    return 0;
}
