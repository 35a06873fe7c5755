#include "terminal/private/terminal_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace
}  // namespace brivantelo::terminal
