#include "terminal/private/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace brivantelo::terminal {
namespace {

// Sent on the way in: alternate screen, hidden cursor, no autowrap (so the last column can be
// written), bracketed paste.
constexpr char enterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?2004h";
constexpr char kittyPush[] = "\x1b[>1u";
constexpr char paletteReset[] = "\x1b]104\x1b\\";
constexpr char linuxPaletteReset[] = "\x1b]R";
// The way out, in reverse: keyboard protocol popped, synchronized output ended, paste and
// autowrap back, cursor shown, colours reset, main screen back.
constexpr char kittyPop[] = "\x1b[<u";
constexpr char restoreSequence[] = "\x1b[?2026l\x1b[?2004l\x1b[?7h\x1b[?25h\x1b[0m\x1b[?1049l";

// Every signal whose default action ends the program (besides SIGKILL and SIGPIPE, which is
// ignored so that a lost terminal shows as a failed write); the real-time ones come on top.
constexpr int fatalSignals[] = {SIGTERM, SIGHUP,  SIGQUIT,   SIGSEGV, SIGBUS,  SIGFPE,   SIGILL,
                                SIGABRT, SIGUSR1, SIGUSR2,   SIGALRM, SIGXCPU, SIGXFSZ,  SIGTRAP,
                                SIGSYS,  SIGIO,   SIGVTALRM, SIGPROF, SIGPWR,  SIGSTKFLT};
// The exit status of a program ended by a hangup.
constexpr int hangupStatus = 128 + SIGHUP;
// A terminal that takes nothing for this long is given up on for the frame.
constexpr int writeStallMs = 2000;

// What the signal handlers need to give the terminal back. Handlers may touch nothing else,
// so this one record is reachable from them; it is written only while the terminal is taken
// over and read with async-signal-safe calls only.
struct RestoreState {
    int inFd = -1;
    int outFd = -1;
    termios saved{};
    termios raw{};
    int savedStderr = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    // Between the constructor and the destructor: a continue takes the terminal again.
    volatile std::sig_atomic_t active = 0;
    volatile std::sig_atomic_t taken = 0;
    volatile std::sig_atomic_t kittyPushed = 0;
    // The terminal's sixteen colours were set to the PC's: the restore resets them (OSC 104,
    // ESC ] R on the Linux console), a return from the shell sets them again.
    volatile std::sig_atomic_t paletteChanged = 0;
    bool linuxPalette = false;
    std::string palette;
    volatile std::sig_atomic_t interrupts = 0;
    volatile std::sig_atomic_t resized = 0;
    volatile std::sig_atomic_t continued = 0;
};
RestoreState state;

alignas(16) char alternateStack[64 * 1024];

// Async-signal-safe. A descriptor made non-blocking by whoever started us is waited on until
// it takes more; false when the bytes did not all go out.
bool writeAllRaw(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd out{fd, POLLOUT, 0};
                const int ready = poll(&out, 1, writeStallMs);
                if (ready > 0 && (out.revents & POLLOUT) != 0) {
                    continue;
                }
                if (ready < 0 && errno == EINTR) {
                    continue;
                }
            }
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

void wake() {
    if (state.wakeWrite >= 0) {
        const char byte = 1;
        const int saved = errno;
        [[maybe_unused]] const ssize_t ignored = ::write(state.wakeWrite, &byte, 1);
        errno = saved;
    }
}

// Async-signal-safe: only write, tcsetattr and dup2.
void restoreTerminal() {
    if (!state.taken) {
        return;
    }
    state.taken = 0;
    if (state.kittyPushed) {
        writeAllRaw(state.outFd, kittyPop, sizeof kittyPop - 1);
    }
    if (state.paletteChanged) {
        if (state.linuxPalette) {
            writeAllRaw(state.outFd, linuxPaletteReset, sizeof linuxPaletteReset - 1);
        } else {
            writeAllRaw(state.outFd, paletteReset, sizeof paletteReset - 1);
        }
    }
    writeAllRaw(state.outFd, restoreSequence, sizeof restoreSequence - 1);
    // Flushing drops the replies to our queries that nobody has read yet.
    tcsetattr(state.inFd, TCSAFLUSH, &state.saved);
    if (state.savedStderr >= 0) {
        dup2(state.savedStderr, STDERR_FILENO);
    }
}

void enterTerminal() {
    tcsetattr(state.inFd, TCSADRAIN, &state.raw);
    writeAllRaw(state.outFd, enterSequence, sizeof enterSequence - 1);
    if (state.kittyPushed) {
        writeAllRaw(state.outFd, kittyPush, sizeof kittyPush - 1);
    }
    if (state.paletteChanged) {
        writeAllRaw(state.outFd, state.palette.data(), state.palette.size());
    }
    // Library chatter on stderr (sound drivers) would scribble over the game's screen.
    if (state.savedStderr >= 0) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    state.taken = 1;
}

void onFatalSignal(int signal) {
    const int saved = errno;
    restoreTerminal();
    errno = saved;
    // The handler was reset to the default on entry: the signal, raised again, ends the
    // program as it would have without us.
    std::raise(signal);
}

void onInterrupt(int) {
    state.interrupts = state.interrupts + 1;
    wake();
}

void onResize(int) {
    state.resized = 1;
    wake();
}

void onContinue(int) {
    const int saved = errno;
    // Whoever stopped us (SIGSTOP as well as a suspend key), the shell has had the terminal
    // since and left it cooked: it is taken again whole.
    if (state.active && state.inFd >= 0) {
        enterTerminal();
    }
    state.continued = 1;
    wake();
    errno = saved;
}

void install(int signal, void (*handler)(int), int flags);

void onStop(int) {
    const int saved = errno;
    restoreTerminal();
    // Stopped as usual; onContinue takes the terminal again.
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(SIGTSTP);
    install(SIGTSTP, onStop, SA_RESTART);
    errno = saved;
}

void install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags | SA_ONSTACK;
    sigaction(signal, &action, nullptr);
}

void restoreAtExit() {
    restoreTerminal();
}

// The terminal is gone (its hangup signal blocked or lost on the way): nothing can be shown
// or read any more, so the program ends as a hangup would have ended it.
[[noreturn]] void hangUp() {
    restoreTerminal();
    _exit(hangupStatus);
}

bool hungUp(short revents) {
    return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Signals ignored by whoever started us (nohup, a job control shell) stay ignored.
bool ignoredOnEntry(int signal) {
    struct sigaction old {};
    return sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

template <typename Visit>
void forEachFatalSignal(Visit visit) {
    for (const int signal : fatalSignals) {
        visit(signal);
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        visit(signal);
    }
}

}  // namespace

TerminalSession::TerminalSession(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {
    if (!isatty(inFd) || !isatty(outFd) || tcgetattr(inFd, &state.saved) != 0) {
        return;
    }
    state.inFd = inFd;
    state.outFd = outFd;
    state.raw = state.saved;
    // Raw: bytes as they come, no signals from keys, no flow control, no CR translation,
    // output as written; reads return at once.
    state.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                                ICRNL | IXON | IXOFF);
    state.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    state.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    state.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    state.raw.c_cflag |= CS8;
    state.raw.c_cc[VMIN] = 0;
    state.raw.c_cc[VTIME] = 0;

    int pipeFds[2];
    if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) == 0) {
        state.wakeRead = pipeFds[0];
        state.wakeWrite = pipeFds[1];
    }
    if (isatty(STDERR_FILENO)) {
        state.savedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    }

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    forEachFatalSignal([](int signal) {
        if (!ignoredOnEntry(signal)) {
            install(signal, onFatalSignal, SA_RESETHAND);
        }
    });
    state.active = 1;
    install(SIGINT, onInterrupt, SA_RESTART);
    install(SIGWINCH, onResize, SA_RESTART);
    install(SIGCONT, onContinue, SA_RESTART);
    install(SIGTSTP, onStop, SA_RESTART);
    std::signal(SIGPIPE, SIG_IGN);
    std::atexit(restoreAtExit);
    std::set_terminate([] {
        restoreTerminal();
        std::abort();
    });

    enterTerminal();
    ok_ = true;
}

TerminalSession::~TerminalSession() {
    if (!ok_) {
        return;
    }
    state.active = 0;
    restoreTerminal();
    forEachFatalSignal([](int signal) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == onFatalSignal) {
            std::signal(signal, SIG_DFL);
        }
    });
    for (const int signal : {SIGINT, SIGWINCH, SIGCONT, SIGTSTP}) {
        std::signal(signal, SIG_DFL);
    }
}

TerminalSize TerminalSession::size() const {
    winsize ws{};
    if (ioctl(outFd_, TIOCGWINSZ, &ws) != 0) {
        return {};
    }
    return {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
}

bool TerminalSession::write(std::string_view bytes) {
    if (writeAllRaw(outFd_, bytes.data(), bytes.size())) {
        return true;
    }
    if (errno == EIO) {
        hangUp();
    }
    return false;
}

std::string TerminalSession::read() {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        pollfd fd{inFd_, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0) {
            break;
        }
        if ((fd.revents & POLLIN) == 0) {
            if (hungUp(fd.revents)) {
                hangUp();
            }
            break;
        }
        const ssize_t count = ::read(inFd_, buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        // Readable yet nothing to read: the end of the terminal.
        if (count <= 0) {
            hangUp();
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (bytes.size() >= 64 * 1024) {
            break;
        }
    }
    return bytes;
}

void TerminalSession::waitForInput(double timeoutSeconds) {
    pollfd fds[2] = {{inFd_, POLLIN, 0}, {state.wakeRead, POLLIN, 0}};
    int timeoutMs = -1;
    if (timeoutSeconds >= 0) {
        // Rounded up, so that a wait never ends just before its time and spins.
        timeoutMs = static_cast<int>(timeoutSeconds * 1000.0) + 1;
    }
    if (poll(fds, state.wakeRead >= 0 ? 2 : 1, timeoutMs) > 0 && hungUp(fds[0].revents)) {
        hangUp();
    }
    if (state.wakeRead >= 0 && (fds[1].revents & POLLIN) != 0) {
        char drain[64];
        while (::read(state.wakeRead, drain, sizeof drain) > 0) {
        }
    }
}

void TerminalSession::setPaletteChanged(std::string_view setting, bool linuxConsole) {
    // Set while nothing can restore: the string stays as it is while the flag is up.
    state.paletteChanged = 0;
    state.palette.assign(setting);
    state.linuxPalette = linuxConsole;
    state.paletteChanged = 1;
    write(setting);
}

void TerminalSession::setKittyKeyboardPushed() {
    if (!state.kittyPushed) {
        write(kittyPush);
        state.kittyPushed = 1;
    }
}

int TerminalSession::takeInterrupts() {
    const int count = state.interrupts;
    state.interrupts = 0;
    return count;
}

bool TerminalSession::takeResized() {
    const bool resized = state.resized != 0;
    state.resized = 0;
    return resized;
}

bool TerminalSession::takeContinued() {
    const bool continued = state.continued != 0;
    state.continued = 0;
    return continued;
}

}  // namespace brivantelo::terminal
