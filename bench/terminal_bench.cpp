// Figures of the terminal front end: bytes per race step against a full repaint, the time
// from start to the first frame, peak memory, and the CPU the game takes while it waits.
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/canvas.h"
#include "console/console.h"
#include "console/machine.h"
#include "terminal/private/frame_writer.h"
#include "terminal/private/image_encoders.h"
#include "terminal/private/screen_renderer.h"
#include "testing/race_page.h"

namespace {

using namespace brivantelo;
using namespace brivantelo::terminal;
using Clock = std::chrono::steady_clock;

using brivantelo::test::samplePoseOne;
using brivantelo::test::samplePoseTwo;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A race-like page: the course's lines and labels, five horses that move 4 to 16 pixels a
// step in alternating poses.
void raceSteps(ColorMode mode) {
    Machine machine;
    Console console(machine);
    Canvas canvas(machine);
    brivantelo::test::drawSampleCourse(console, canvas);
    float x[5] = {10, 10, 10, 10, 10};
    float previous[5] = {10, 10, 10, 10, 10};
    const char* pose = samplePoseOne;
    const char* previousPose = "";

    {
        FrameWriter writer(mode);
        RenderSettings settings;
        writer.update(renderDisplay(machine.display, settings));
        std::vector<double> stepBytes;
        std::vector<double> repaintBytes;
        // The image protocols at scale 2 in cells of 8 × 16: whole page, and a step's update.
        constexpr ImageProtocol protocols[] = {ImageProtocol::Sixel, ImageProtocol::Kitty};
        std::vector<double> wholeImageBytes[2];
        std::vector<double> imageStepBytes[2];
        std::vector<double> imageStepMicros[2];
        std::vector<double> renderMicros;
        for (int step = 0; step < 25; ++step) {
            const GraphicsPage before = machine.display.page;
            for (int h = 0; h < 5; ++h) {
                brivantelo::test::drawSampleHorse(canvas, previous[h], h, previousPose, 0);
            }
            for (int h = 0; h < 5; ++h) {
                previous[h] = x[h];
                x[h] += static_cast<float>(4 + (step * 7 + h * 3) % 12);
                brivantelo::test::drawSampleHorse(canvas, x[h], h, pose);
            }
            previousPose = pose;
            pose = pose == samplePoseOne ? samplePoseTwo : samplePoseOne;
            const auto started = Clock::now();
            const Frame frame = renderDisplay(machine.display, settings);
            const std::string bytes = writer.update(frame);
            renderMicros.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - started).count());
            stepBytes.push_back(static_cast<double>(bytes.size()));
            FrameWriter fresh(mode);
            repaintBytes.push_back(static_cast<double>(fresh.update(frame).size()));
            const ImageGeometry geometry{2, 8, 16, 0, 0};
            for (int p = 0; p < 2; ++p) {
                wholeImageBytes[p].push_back(static_cast<double>(
                    imageUpdate(machine.display.page, nullptr, geometry, protocols[p]).size()));
                const auto imageStarted = Clock::now();
                const std::string update =
                    imageUpdate(machine.display.page, &before, geometry, protocols[p]);
                imageStepMicros[p].push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - imageStarted).count());
                imageStepBytes[p].push_back(static_cast<double>(update.size()));
            }
        }
        static constexpr const char* names[] = {"24-bit", "256", "16"};
        std::printf(
            "race step at 80 x 25, %-6s colours: median %6.0f bytes, full repaint %6.0f bytes "
            "(%.1f %%); render + diff %.0f us\n",
            names[static_cast<int>(mode)], median(stepBytes), median(repaintBytes),
            100 * median(stepBytes) / median(repaintBytes), median(renderMicros));
        if (mode == ColorMode::TrueColor) {
            for (int p = 0; p < 2; ++p) {
                std::printf(
                    "%s at scale 2: whole page %.0f bytes, a race step %.0f bytes in %.0f us\n",
                    p == 0 ? "sixel" : "kitty", median(wholeImageBytes[p]),
                    median(imageStepBytes[p]), median(imageStepMicros[p]));
            }
        }
    }
}

// The real game on a pseudo-terminal, 80 × 25 unless told, in cells of 8 × 16 pixels.
class GameOnPty {
  public:
    explicit GameOnPty(int columns = 80, int rows = 25) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_xpixel = static_cast<unsigned short>(columns * 8);
        size.ws_ypixel = static_cast<unsigned short>(rows * 16);
        started_ = Clock::now();
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            setenv("TERM", "xterm-256color", 1);
            execl(BRIVANTELO_GAME, BRIVANTELO_GAME, "--terminal", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~GameOnPty() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
    }
    GameOnPty(const GameOnPty&) = delete;
    GameOnPty& operator=(const GameOnPty&) = delete;

    // Reads until `text` has appeared; the seconds since the start, or -1 after `limit`.
    double waitFor(const std::string& text, double limitSeconds = 10) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(limitSeconds);
        while (output_.find(text, searchedTo_) == std::string::npos) {
            if (Clock::now() > deadline) {
                return -1;
            }
            char buffer[65536];
            pollRead(buffer, sizeof buffer);
        }
        searchedTo_ = output_.find(text, searchedTo_) + text.size();
        return std::chrono::duration<double>(Clock::now() - started_).count();
    }
    // How often `text` has appeared in all the output so far.
    long occurrences(const std::string& text) const {
        long count = 0;
        for (std::size_t at = output_.find(text); at != std::string::npos;
             at = output_.find(text, at + text.size())) {
            ++count;
        }
        return count;
    }
    void send(const std::string& bytes) {
        [[maybe_unused]] const ssize_t written = write(master_, bytes.data(), bytes.size());
    }
    // CPU time of all the game's threads, in nanoseconds' resolution (schedstat), where
    // /proc/<pid>/stat counts only whole clock ticks of 10 ms.
    double cpuSeconds() const {
        double total = 0;
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks)) {
            std::ifstream stat(task.path() / "schedstat");
            double nanoseconds = 0;
            if (stat >> nanoseconds) {
                total += nanoseconds / 1e9;
            }
        }
        return total;
    }
    // Voluntary context switches of all the game's threads: each is a sleep that ended in a
    // wakeup.
    double switches() const {
        double total = 0;
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks)) {
            std::ifstream status(task.path() / "status");
            std::string line;
            while (std::getline(status, line)) {
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                    total += std::stod(line.substr(line.find(':') + 1));
                }
            }
        }
        return total;
    }
    // CPU share of one core over `seconds`, reading output meanwhile.
    double cpuShare(double seconds) { return measure(seconds).cpuShare; }
    struct Load {
        double cpuShare = 0;
        double wakeupsPerSecond = 0;
        double bytes = 0;
    };
    Load measure(double seconds) {
        const double before = cpuSeconds();
        const double switchesBefore = switches();
        const std::size_t bytesBefore = output_.size();
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        char buffer[65536];
        while (Clock::now() < end) {
            pollRead(buffer, sizeof buffer);
        }
        return {(cpuSeconds() - before) / seconds, (switches() - switchesBefore) / seconds,
                static_cast<double>(output_.size() - bytesBefore)};
    }
    // Reads output for `seconds`.
    void drain(double seconds) { measure(seconds); }
    // The resident memory now, from /proc: total, anonymous and file-backed (libraries).
    std::string residentMemory() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        std::string out;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS", 0) == 0 || line.rfind("RssAnon", 0) == 0 ||
                line.rfind("RssFile", 0) == 0) {
                std::size_t start = line.find_first_not_of(" \t", line.find(':') + 1);
                out += (out.empty() ? "" : ", ") + line.substr(0, line.find(':')) + " " +
                       line.substr(start);
            }
        }
        return out;
    }
    // Ends the game by SIGTERM and returns its peak resident memory in kB.
    long killAndPeakKilobytes() {
        kill(pid_, SIGTERM);
        rusage usage{};
        int status = 0;
        if (wait4(pid_, &status, 0, &usage) != pid_) {
            return -1;
        }
        pid_ = -1;
        return usage.ru_maxrss;
    }
    // Ends the game (Esc in the menu) and returns its peak resident memory in kB.
    long quitAndPeakKilobytes() {
        send("\x1b");
        rusage usage{};
        int status = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (wait4(pid_, &status, WNOHANG, &usage) == 0) {
            if (Clock::now() > deadline) {
                return -1;
            }
            char buffer[4096];
            pollRead(buffer, sizeof buffer);
        }
        pid_ = -1;
        return usage.ru_maxrss;
    }

  private:
    void pollRead(char* buffer, std::size_t size) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(master_, &set);
        timeval timeout{0, 20000};
        if (select(master_ + 1, &set, nullptr, nullptr, &timeout) > 0) {
            const ssize_t count = read(master_, buffer, size);
            if (count > 0) {
                output_.append(buffer, static_cast<std::size_t>(count));
            }
        }
    }

    int master_ = -1;
    pid_t pid_ = -1;
    Clock::time_point started_;
    std::string output_;
    std::size_t searchedTo_ = 0;
};

void realGame() {
    std::vector<double> firstFrame;
    std::vector<double> peak;
    for (int run = 0; run < 15; ++run) {
        GameOnPty game;
        const double seconds = game.waitFor("Premi un tasto per iniziare.");
        if (seconds < 0) {
            std::puts("the game did not show its title");
            return;
        }
        firstFrame.push_back(seconds * 1000);
        game.send("x");
        game.waitFor("Premi:");
        peak.push_back(static_cast<double>(game.quitAndPeakKilobytes()));
    }
    std::printf("start to first frame (title shown): median %.1f ms over %zu runs\n",
                median(firstFrame), firstFrame.size());
    std::printf("peak resident memory: median %.0f kB\n", median(peak));

    GameOnPty game;
    // While the game waits for a key: the title and the instructions stand still, the menu's
    // title blinks.
    const auto waiting = [&game](const char* screen) {
        game.drain(0.5);
        const GameOnPty::Load load = game.measure(5);
        std::printf("%s waits for a key: %.2f per mille of a core, %.1f wakeups/s\n", screen,
                    1000 * load.cpuShare, load.wakeupsPerSecond);
    };
    game.waitFor("Premi un tasto per iniziare.");
    waiting("title (still)");
    game.send("x");
    game.waitFor("Premi:");
    waiting("menu (blinking)");
    std::printf("resident memory in the menu: %s\n", game.residentMemory().c_str());
    game.send("\x1bOP");
    game.waitFor("per continuare.");
    waiting("instructions (still)");
    game.send("x");
    game.waitFor("Premi:");
    game.send("\x1bOQ");
    game.waitFor("giocatori");
    game.send("1\r");
    game.waitFor("CHIAMI");
    game.send("Anna\r");
    game.waitFor("batti il numero");
    game.send("2\r");
    game.waitFor("quanto punti");
    game.send("100\r");
    game.waitFor("partire.");
    game.send("x");
    if (game.waitFor("P r o n t i") < 0) {
        std::puts("the race did not start");
        return;
    }
    std::printf("CPU during a timed wait (the 3 s countdown): %.2f %% of a core\n",
                100 * game.cpuShare(2.5));
    std::printf("CPU during the race animation: %.2f %% of a core\n", 100 * game.cpuShare(6));
    // The gallop's tones have opened the sound device by now.
    std::printf("resident memory in the race, sound on: %s\n", game.residentMemory().c_str());
    std::printf("peak resident memory with sound on: %ld kB\n", game.killAndPeakKilobytes());
}

// How soon a key shows: S pressed in the menu at random moments (so at every point of the
// game's waits), timed from the write to the redrawn sound line arriving.
void keyLatency() {
    GameOnPty game;
    game.waitFor("Premi un tasto per iniziare.");
    game.send("x");
    game.waitFor("Premi:");
    // The sound line is drawn once the menu reads the keyboard, before any key.
    game.waitFor("ttivo");
    game.drain(0.3);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> pause(0, 0.11);
    std::vector<double> millis;
    for (int press = 0; press < 300; ++press) {
        game.drain(pause(random));
        const auto sent = Clock::now();
        game.send("s");
        // The line reads "attivo." or "disattivo.", one after the other.
        if (game.waitFor("ttivo", 2) < 0) {
            std::puts("the menu did not answer S");
            return;
        }
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    game.drain(0.3);
    if (game.occurrences("ttivo") != static_cast<long>(millis.size()) + 1) {
        std::printf("the sound line was drawn %ld times for %zu presses\n",
                    game.occurrences("ttivo"), millis.size());
        return;
    }
    std::sort(millis.begin(), millis.end());
    const auto late = std::count_if(millis.begin(), millis.end(), [](double ms) { return ms > 2; });
    std::printf(
        "key to screen in the menu over %zu presses: median %.2f ms, 99th percentile %.2f ms, "
        "max %.2f ms, %ld over 2 ms\n",
        millis.size(), median(millis), millis[millis.size() * 99 / 100], millis.back(),
        static_cast<long>(late));
}

// The game's load in one picture mode: the terminal answers the start-up queries as one of
// that kind would. Per mille of a core and wakeups per second at the menu and during a
// race, and the bytes a race step sends.
void pictureMode(const char* name, const std::string& answers, int columns, int rows) {
    GameOnPty game(columns, rows);
    if (game.waitFor("\x1b[c") < 0) {
        std::printf("%s: the game asked nothing\n", name);
        return;
    }
    game.send(answers);
    game.waitFor("Premi un tasto per iniziare.");
    game.send("x");
    game.waitFor("Premi:");
    game.drain(0.5);
    const GameOnPty::Load menu = game.measure(3);
    // Sound off, so that the race's figures are the picture's alone.
    game.send("s");
    game.drain(0.3);
    game.send("\x1bOQ");
    game.waitFor("giocatori");
    game.send("1\r");
    game.waitFor("CHIAMI");
    game.send("Anna\r");
    game.waitFor("batti il numero");
    game.send("2\r");
    game.waitFor("quanto punti");
    game.send("100\r");
    game.waitFor("partire.");
    game.send("x");
    // The course, then the countdown of 4 s; then the horses run for at least 8 s.
    game.drain(4.5);
    constexpr double raceSeconds = 6;
    const GameOnPty::Load race = game.measure(raceSeconds);
    // A step is the 0.4 s pause and its drawing.
    const double steps = raceSeconds / 0.4;
    std::printf(
        "%-6s at %3d x %2d: menu %5.2f per mille, %5.1f wakeups/s; race %5.2f per mille, "
        "%5.1f wakeups/s, %8.0f bytes per step\n",
        name, columns, rows, 1000 * menu.cpuShare, menu.wakeupsPerSecond, 1000 * race.cpuShare,
        race.wakeupsPerSecond, race.bytes / steps);
}

void pictureModes() {
    const std::string cellSize = "\x1b[6;16;8t";
    for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{200, 60}}) {
        pictureMode("cells", "\x1b[?62;22c", columns, rows);
        pictureMode("sixel", cellSize + "\x1b[?62;4;22c", columns, rows);
        pictureMode("kitty", "\x1b_Gi=31;OK\x1b\\" + cellSize + "\x1b[?62;22c", columns, rows);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // "images": only the figures of the picture modes; "keys": only how soon a key shows.
    if (argc > 1 && std::string(argv[1]) == "images") {
        pictureModes();
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "keys") {
        keyLatency();
        return 0;
    }
    for (const ColorMode mode :
         {ColorMode::TrueColor, ColorMode::Palette256, ColorMode::Palette16}) {
        raceSteps(mode);
    }
    realGame();
    keyLatency();
    pictureModes();
    return 0;
}
