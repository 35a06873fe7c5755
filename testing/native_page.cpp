/*
 * Tests and the front end's C imports meet here in one queue of input events and one pixel count,
 * both guarded by the same mutex. A queued event ends a sleep but stays in the queue until the
 * next-input call takes it or a clear drops it. The audio and replay calls keep nothing.
 */
#include "testing/native_page.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>

#include "web/page_imports.h"

namespace brivantelo::test {
namespace {

struct Page {
    std::mutex mutex;
    std::condition_variable inputCame;
    std::deque<std::string> input;
    double pixelsPut = 0;
};

Page& page() {
    // Built at the first call, which C++ makes safe even when two threads arrive together.
    static Page thePage;
    return thePage;
}

}  // namespace

void pageInput(std::string event) {
    {
        const std::lock_guard lock(page().mutex);
        page().input.push_back(std::move(event));
    }
    // Notified after the lock is released, so the woken sleeper need not block on it.
    page().inputCame.notify_all();
}

void clearPageInput() {
    const std::lock_guard lock(page().mutex);
    // The pixel count is left alone: it runs on for the whole process, so a test compares two
    // readings.
    page().input.clear();
}

double pagePixelsPut() {
    const std::lock_guard lock(page().mutex);
    return page().pixelsPut;
}

}  // namespace brivantelo::test

using brivantelo::test::page;

extern "C" {

double brivantelo_page_now_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void brivantelo_page_sleep(double ms) {
    std::unique_lock lock(page().mutex);
    // The predicate is tested before waiting, so input already queued ends the sleep at once, and
    // a spurious wake does not.
    page().inputCame.wait_for(lock, std::chrono::duration<double, std::milli>(ms),
                              [] { return !page().input.empty(); });
}

int brivantelo_page_next_input(char* buffer, int size) {
    const std::lock_guard lock(page().mutex);
    if (page().input.empty() || size <= 0) {
        return -1;
    }
    const std::string event = std::move(page().input.front());
    page().input.pop_front();
    // One byte is kept for the terminator: with size 4, "Kabcd" comes out as "Kab", returns 3, and
    // the rest is dropped.
    const auto length = std::min(event.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, event.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

void brivantelo_page_canvas_size(int* width, int* height) {
    *width = 800;
    *height = 600;
}

void brivantelo_page_put_rect(const std::uint8_t* /*rgba*/, int /*width*/, int /*height*/,
                              int /*x*/, int /*y*/, int w, int h, int /*textChanged*/) {
    const std::lock_guard lock(page().mutex);
    // Widened before multiplying, so a large rectangle cannot overflow int.
    page().pixelsPut += static_cast<double>(w) * h;
}

double brivantelo_page_audio_frame() {
    return -1;
}

void brivantelo_page_audio_post(const double* /*segments*/, int /*count*/) {}

void brivantelo_page_replay_status(int /*replaying*/, int /*speed*/, int /*paused*/,
                                   const char* /*text*/) {}
}
