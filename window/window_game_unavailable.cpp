// A build without SDL has no window.
#include "window/window_game.h"

namespace brivantelo {

DisplayCheck checkDisplay() {
    return {false, false, "this build has no window front end"};
}

bool realVideoDriver(const char*) {
    return false;
}

int runInWindow(const Program&, const WindowOptions&) {
    return 2;
}

}  // namespace brivantelo
