#include "window/window_manager.h"

#include <SDL_syswm.h>

#if BRIVANTELO_WINDOW_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace brivantelo::window {

bool windowManagerRuns(SDL_Window* window) {
#if BRIVANTELO_WINDOW_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return true;
    }
    ::Display* display = info.info.x11.display;
    // An EWMH window manager names its check window on the root window.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool named =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        count == 1;
    if (data != nullptr) {
        XFree(data);
    }
    return named;
#else
    (void)window;
    return true;
#endif
}

void setWindowTitle(SDL_Window* window, const std::string& utf8) {
    SDL_SetWindowTitle(window, utf8.c_str());
#if BRIVANTELO_WINDOW_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    // SDL converts the title through the locale, which the game leaves at C: a title
    // beyond ASCII would reach neither the EWMH name nor the old one whole. Both are UTF-8
    // here, as Xlib's own UTF-8 style writes them.
    ::Display* display = info.info.x11.display;
    const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    for (const char* name : {"_NET_WM_NAME", "WM_NAME"}) {
        XChangeProperty(display, info.info.x11.window, XInternAtom(display, name, False),
                        utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()),
                        static_cast<int>(utf8.size()));
    }
    XFlush(display);
#endif
}

}  // namespace brivantelo::window
