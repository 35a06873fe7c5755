/*
 * Plays the terminal's side of a pseudo-terminal for a test. A thread reads what the program sends
 * from the master into received_, under the mutex, while the test writes answers to the master and
 * waits for output. Both output calls hand over the gathered bytes and empty the store, so the
 * next call sees only later ones. The destructor joins the thread before closing the descriptors
 * it polls.
 */
#include "testing/pty.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace brivantelo::test {

using namespace std::chrono_literals;

Pty::Pty(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    // Cells count as 8 by 16 pixels, so 80 by 25 gives 640 by 400.
    size.ws_xpixel = static_cast<unsigned short>(columns * 8);
    size.ws_ypixel = static_cast<unsigned short>(rows * 16);
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    reader_ = std::thread([this] {
        char buffer[65536];
        while (!stop_) {
            // While stalled, the bytes stay in the pty, so its buffer can fill up.
            if (stalled_) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            pollfd fd{master_, POLLIN, 0};
            // The 10 ms timeout brings the loop back to its flags; a plain read on a silent
            // terminal would block, and the destructor's join with it.
            if (poll(&fd, 1, 10) <= 0 || (fd.revents & POLLIN) == 0) {
                continue;
            }
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            const std::lock_guard lock(mutex_);
            received_.append(buffer, static_cast<std::size_t>(count));
        }
    });
}

Pty::~Pty() {
    stop_ = true;
    reader_.join();
    close(master_);
    close(slave_);
}

void Pty::answer(std::string_view bytes, bool readerRuns) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // A pty hands the bytes on in its own time, later on a busy machine.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int waiting = 0;
    // Waits until the slave holds at least as many unread bytes as were sent. With a reader
    // running that count may never be reached, as the reader takes bytes away, so the wait is
    // skipped.
    while (!readerRuns && (ioctl(slave_, FIONREAD, &waiting) != 0 ||
                           static_cast<std::size_t>(waiting) < bytes.size())) {
        ASSERT_LT(std::chrono::steady_clock::now(), until)
            << "the terminal's " << testing::PrintToString(std::string(bytes))
            << " never reached the program";
        std::this_thread::sleep_for(1ms);
    }
}

std::string Pty::output() {
    // Quiet means no new byte for a while; a pty hands bytes on in its own time.
    std::size_t seen = 0;
    // Returns when two looks 50 ms apart find the same size. The first compares with 0, so a
    // silent terminal gives an empty string after one pause. Sleeping before the lock lets the
    // reader append meanwhile.
    for (;;) {
        std::this_thread::sleep_for(50ms);
        const std::lock_guard lock(mutex_);
        if (received_.size() == seen) {
            return std::exchange(received_, {});
        }
        seen = received_.size();
    }
}

std::string Pty::outputUntil(std::initializer_list<std::string_view> texts,
                             const std::function<void()>& pump, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            // The texts may have arrived in any order; the first one still missing is named if
            // time runs out.
            const auto missing = std::find_if(texts.begin(), texts.end(), [&](auto text) {
                return received_.find(text) == std::string::npos;
            });
            if (missing == texts.end()) {
                return std::exchange(received_, {});
            }
            if (std::chrono::steady_clock::now() > until) {
                ADD_FAILURE() << "the terminal was never sent " << testing::PrintToString(*missing)
                              << "; it was sent " << testing::PrintToString(received_);
                return std::exchange(received_, {});
            }
        }
        // Runs with the mutex released, so the reader can store what the pump causes to be sent.
        // The limit is checked only between calls.
        if (pump) {
            pump();
        } else {
            std::this_thread::sleep_for(5ms);
        }
    }
}

}  // namespace brivantelo::test
