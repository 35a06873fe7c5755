#include "terminal/private/terminal_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace brivantelo::terminal {
namespace {

// A terminal made non-blocking by whoever started the program, and slow to read: every byte
// of a frame larger than its buffer still arrives, and the write says it went out whole.
TEST(TerminalSession, WritesEverythingToANonBlockingTerminal) {
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    std::string received;
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        // The terminal is busy at first: the program's writes fill its buffer.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        char buffer[4096];
        for (;;) {
            pollfd fd{master, POLLIN, 0};
            if (poll(&fd, 1, 20) <= 0 || (fd.revents & POLLIN) == 0) {
                if (stop) {
                    break;
                }
                continue;
            }
            const ssize_t count = read(master, buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            received.append(buffer, static_cast<std::size_t>(count));
        }
    });
    const std::string frame = std::string(1 << 20, 'x') + "end of frame";
    {
        TerminalSession session(slave, slave);
        ASSERT_TRUE(session.ok());
        fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
        EXPECT_TRUE(session.write(frame));
    }
    stop = true;
    reader.join();
    close(slave);
    close(master);
    EXPECT_NE(received.find(frame), std::string::npos)
        << received.size() << " bytes arrived of " << frame.size();
}

}  // namespace
}  // namespace brivantelo::terminal
