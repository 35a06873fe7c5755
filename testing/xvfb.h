// A virtual X server of the test's own: Xvfb chooses a free display number itself
// (-displayfd) and says it once it takes connections.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/spawn_child.h"

namespace brivantelo::test {

class Xvfb {
  public:
    // One screen of `size` (width x height x depth), with `options` of Xvfb's own;
    // `display()` is empty if the server did not come up within `limit`.
    explicit Xvfb(const std::string& size = "1280x1024x24",
                  const std::vector<std::string>& options = {},
                  std::chrono::seconds limit = std::chrono::seconds(30)) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        // Only the write end goes to the server.
        fcntl(fds[1], F_SETFD, 0);
        std::vector<std::string> args{
            "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size, "-nolisten", "tcp"};
        args.insert(args.end(), options.begin(), options.end());
        pid_ = spawnChild(std::move(args), {}, true);
        close(fds[1]);
        std::string number;
        const auto until = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0 && number.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd ready{fds[0], POLLIN, 0};
            char buffer[16];
            ssize_t count = 0;
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0 ||
                (count = read(fds[0], buffer, sizeof buffer)) <= 0) {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(count));
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos) {
            display_ = ":" + number.substr(0, number.find('\n'));
        }
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace brivantelo::test
