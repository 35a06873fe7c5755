/*
 * Finds out whether a Wayland compositor can be reached and also replies: it connects, sends a
 * sync request and waits for its callback until the limit has passed. Failing to connect is told
 * apart from connecting and getting no reply.
 */
#include "window/wayland_probe.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>

namespace brivantelo::window {

WaylandAnswer askWayland(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return WaylandAnswer::NotThere;
    }
    // The callback sets this through its data pointer while events are dispatched below.
    bool answered = false;
    static constexpr wl_callback_listener listener{
        [](void* data, wl_callback* /*callback*/, std::uint32_t /*serial*/) {
            *static_cast<bool*>(data) = true;
        }};
    wl_callback* sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &listener, &answered);
    const auto deadline = Clock::now() + limit;
    while (!answered) {
        // Preparing fails while events are still queued, so they are dispatched first; that may
        // already run the callback.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                break;
            }
        }
        // A prepared read has to be cancelled when it is not carried out.
        if (answered) {
            wl_display_cancel_read(display);
            break;
        }
        // EAGAIN only means the socket is full for now.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            break;
        }
        // Rounded up, so 0.4 ms left still polls for 1 ms. The deadline is fixed, so retries after
        // a signal do not lengthen the wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        const int ready = left.count() > 0 ? poll(&fd, 1, static_cast<int>(left.count())) : 0;
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            break;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
            break;
        }
    }
    wl_callback_destroy(sync);
    wl_display_disconnect(display);
    return answered ? WaylandAnswer::Answers : WaylandAnswer::Silent;
}

}  // namespace brivantelo::window
