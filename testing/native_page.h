// The browser page's side of its front end, played natively for tests: the page's clock, its
// sleep that input wakes, its queue of input events and a canvas that only counts what it is
// given. One page for the process, as the page's imports are functions.
#pragma once

#include <string>

namespace brivantelo::test {

// Queues one input event as the page hands it on ("Kx" for the key x); wakes the sleep.
// Safe from any thread.
void pageInput(std::string event);
// Drops every queued event: each test starts with none.
void clearPageInput();
// Pixels put on the canvas so far.
double pagePixelsPut();

}  // namespace brivantelo::test
