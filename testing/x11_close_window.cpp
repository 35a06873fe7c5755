// Xlib on its own, away from code whose names its macros would clash with: what a window
// manager or a viewer does to a window and sees of it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

bool closeWindow(const std::string& display, unsigned long window) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &event);
    XCloseDisplay(x);
    return true;
}

namespace {

// A window's errors (it may be gone) are the caller's to see in what it gets back, not a
// reason to end the test.
int ignoreError(::Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

std::string windowTitle(const std::string& display, unsigned long window) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        return {};
    }
    const auto previous = XSetErrorHandler(ignoreError);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The UTF-8 title of EWMH, as a taskbar shows it; short titles only.
    if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(x, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 8) {
        title.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    XSync(x, False);
    XSetErrorHandler(previous);
    XCloseDisplay(x);
    return title;
}

int titleChangesDuring(const std::string& display, unsigned long window,
                       std::chrono::milliseconds span) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        return -1;
    }
    const Atom title = XInternAtom(x, "_NET_WM_NAME", False);
    XSelectInput(x, window, PropertyChangeMask);
    XSync(x, False);
    int changes = 0;
    const auto until = std::chrono::steady_clock::now() + span;
    for (auto now = std::chrono::steady_clock::now(); now < until;
         now = std::chrono::steady_clock::now()) {
        while (XPending(x) > 0) {
            XEvent event{};
            XNextEvent(x, &event);
            changes += event.type == PropertyNotify && event.xproperty.atom == title ? 1 : 0;
        }
        pollfd ready{ConnectionNumber(x), POLLIN, 0};
        poll(&ready, 1,
             static_cast<int>(
                 std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1));
    }
    while (XPending(x) > 0) {
        XEvent event{};
        XNextEvent(x, &event);
        changes += event.type == PropertyNotify && event.xproperty.atom == title ? 1 : 0;
    }
    XCloseDisplay(x);
    return changes;
}

std::vector<double> pictureChangesDuring(const std::string& display, unsigned long window,
                                         std::chrono::milliseconds span) {
    std::vector<double> changes;
    ::Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        return changes;
    }
    const auto previous = XSetErrorHandler(ignoreError);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x, window, &attributes) == 0) {
        XSetErrorHandler(previous);
        XCloseDisplay(x);
        return changes;
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<char> last;
    while (std::chrono::steady_clock::now() - start < span) {
        // The window's pixels as the server has them, read straight after one another: a
        // change is seen within the few milliseconds one read takes.
        XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (image == nullptr) {
            break;
        }
        const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) *
                                  static_cast<std::size_t>(image->height);
        if (last.size() != bytes || std::memcmp(last.data(), image->data, bytes) != 0) {
            if (!last.empty()) {
                changes.push_back(seconds);
            }
            last.assign(image->data, image->data + bytes);
        }
        XDestroyImage(image);
    }
    XSetErrorHandler(previous);
    XCloseDisplay(x);
    return changes;
}
