#include "terminal/private/terminal_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>

#include "testing/pty.h"

namespace brivantelo::terminal {
namespace {

// A terminal made non-blocking by whoever started the program, and slow to read: every byte
// of a frame larger than its buffer still arrives, and the write says it went out whole.
TEST(TerminalSession, WritesEverythingToANonBlockingTerminal) {
    test::Pty pty;
    // The terminal is busy at first: the program's writes fill its buffer.
    pty.stall(true);
    std::thread busy([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pty.stall(false);
    });
    const std::string frame = std::string(1 << 20, 'x') + "end of frame";
    {
        TerminalSession session(pty.slave(), pty.slave());
        ASSERT_TRUE(session.ok());
        fcntl(pty.slave(), F_SETFL, fcntl(pty.slave(), F_GETFL) | O_NONBLOCK);
        EXPECT_TRUE(session.write(frame));
    }
    busy.join();
    const std::string received = pty.outputUntil("end of frame");
    EXPECT_NE(received.find(frame), std::string::npos)
        << received.size() << " bytes arrived of " << frame.size();
}

// The descriptors this process has open, as /proc lists them (the listing's own left out).
int openDescriptors() {
    DIR* listing = opendir("/proc/self/fd");
    if (listing == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = readdir(listing)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(listing);
    return count - 1;
}

// Standard error on the pty for the test's time, so that the session sets it aside as it
// does in a real terminal.
struct StderrOnTerminal {
    int saved = dup(STDERR_FILENO);
    explicit StderrOnTerminal(int terminal) { dup2(terminal, STDERR_FILENO); }
    ~StderrOnTerminal() {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    StderrOnTerminal(const StderrOnTerminal&) = delete;
    StderrOnTerminal& operator=(const StderrOnTerminal&) = delete;
};

// Every session closes what it opened (its wake-up pipe, the terminal opened again for
// frames, standard error set aside), and only one at a time owns the signal handlers.
TEST(TerminalSession, ClosesWhatItOpenedAndIsTheOnlyOneOpen) {
    test::Pty pty;
    const StderrOnTerminal onTerminal(pty.slave());
    const int before = openDescriptors();
    for (int session = 1; session <= 3; ++session) {
        SCOPED_TRACE(session);
        {
            TerminalSession terminal(pty.slave(), pty.slave());
            ASSERT_TRUE(terminal.ok());
            EXPECT_GT(openDescriptors(), before);
            EXPECT_THROW(TerminalSession(pty.slave(), pty.slave()), std::logic_error);
            // The one open goes on as it was.
            EXPECT_TRUE(terminal.write("still here"));
            pty.outputUntil("still here");
        }
        EXPECT_EQ(openDescriptors(), before);
        pty.outputUntil("\x1b[?1049l");
    }
}

// A continue is the sign of a stop: the time since the last reading before it is not
// counted, while time without a stop is.
TEST(TerminalSession, CountsNoTimeStopped) {
    test::Pty pty;
    TerminalSession terminal(pty.slave(), pty.slave());
    ASSERT_TRUE(terminal.ok());
    const double start = terminal.runningSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double ran = terminal.runningSeconds();
    EXPECT_GE(ran - start, 0.3);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(getpid(), SIGCONT);
    EXPECT_LT(terminal.runningSeconds() - ran, 0.1);
    // The continue wakes a wait; the wait then reckons in running time.
    EXPECT_TRUE(terminal.waitForInput(5));
    const double waitStart = terminal.runningSeconds();
    EXPECT_FALSE(terminal.waitForInput(0.6));
    EXPECT_GE(terminal.runningSeconds() - waitStart, 0.6);
}

}  // namespace
}  // namespace brivantelo::terminal
