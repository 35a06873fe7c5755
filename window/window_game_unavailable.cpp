// A build without SDL has no window.
#include "window/window_game.h"

namespace brivantelo {

bool windowAvailable() {
    return false;
}

int runInWindow(const Program&) {
    return 2;
}

}  // namespace brivantelo
