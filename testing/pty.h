// A pseudo-terminal for the terminal's tests: the test plays the terminal's part, reading
// all the while, as a terminal does, so that the program never blocks on a write (unless the
// test stalls it, as a slow link would).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace brivantelo::test {

class Pty {
  public:
    // `columns` × `rows` cells of 8 × 16 pixels.
    explicit Pty(int columns = 80, int rows = 25);
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // The program's side.
    int slave() const { return slave_; }
    // A terminal that stops reading, as one at the end of a slow link does.
    void stall(bool stalled) { stalled_ = stalled; }
    // Bytes the terminal sends: its answers, the keys typed. They are on their way at once;
    // unless the program reads meanwhile (`readerRuns`, from another thread) the call
    // returns once all of them wait to be read, so that the program's next turn sees them.
    void answer(std::string_view bytes, bool readerRuns = false);
    // What the program has written since the last call, once it has stopped writing for a
    // moment.
    std::string output();
    // What the program has written since the last call, once each of `texts` is among it.
    // Until then `pump` runs (the program's turn, as a short wait of its machine); after
    // `limit` the test fails with what came.
    std::string outputUntil(std::initializer_list<std::string_view> texts,
                            const std::function<void()>& pump = {},
                            std::chrono::milliseconds limit = std::chrono::seconds(20));
    std::string outputUntil(std::string_view text, const std::function<void()>& pump = {}) {
        return outputUntil({text}, pump);
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> stalled_ = false;
    std::mutex mutex_;
    std::string received_;
    std::thread reader_;
};

}  // namespace brivantelo::test
