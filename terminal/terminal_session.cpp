#include "terminal/private/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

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
// Ends whatever a frame cut short had begun (an escape sequence, an image's string), so that
// the restore that follows is read as it is.
constexpr char endCutSequence[] = "\x1b\\";

// Every signal whose default action ends the program (besides SIGKILL, SIGPIPE, which is
// ignored so that a lost terminal shows as a failed write, and the hangup and the request to
// end, which the program answers at its next step); the real-time ones come on top.
constexpr int fatalSignals[] = {SIGQUIT, SIGSEGV, SIGBUS,    SIGFPE,  SIGILL,  SIGABRT,
                                SIGUSR1, SIGUSR2, SIGALRM,   SIGXCPU, SIGXFSZ, SIGTRAP,
                                SIGSYS,  SIGIO,   SIGVTALRM, SIGPROF, SIGPWR,  SIGSTKFLT};
// A terminal that takes nothing for this long is given up on for the frame.
constexpr int writeStallMs = 2000;

// What the signal handlers need to give the terminal back. Handlers may touch nothing else,
// so this one record is reachable from them; it is written only while the terminal is taken
// over and read with async-signal-safe calls only.
struct RestoreState {
    int inFd = -1;
    int outFd = -1;
    // The terminal's own non-blocking descriptor once there is one (-1 before): the restore
    // goes there too, so that a terminal which takes nothing cannot hold the way out up.
    int frameFd = -1;
    termios saved{};
    termios raw{};
    int savedStderr = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    // Between the constructor and the destructor: a continue takes the terminal again.
    volatile std::sig_atomic_t active = 0;
    volatile std::sig_atomic_t taken = 0;
    volatile std::sig_atomic_t kittyPushed = 0;
    // A frame is partly written: the restore first ends what it may have begun.
    volatile std::sig_atomic_t outputCut = 0;
    // The terminal's sixteen colours were set to the PC's: the restore resets them (OSC 104,
    // ESC ] R on the Linux console), a return from the shell sets them again.
    volatile std::sig_atomic_t paletteChanged = 0;
    bool linuxPalette = false;
    std::string palette;
    volatile std::sig_atomic_t interrupts = 0;
    volatile std::sig_atomic_t resized = 0;
    volatile std::sig_atomic_t continued = 0;
    // Continues counted, so that a stop can tell whether it happened.
    volatile std::sig_atomic_t continues = 0;
    // How the program was asked to end (a TerminalSession::Ending), the first way only.
    volatile std::sig_atomic_t ending = 0;
    // A session owns the handlers and this record from its start to its end: one at a time.
    bool owned = false;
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

void writeOut(const char* data, std::size_t length) {
    writeAllRaw(state.frameFd >= 0 ? state.frameFd : state.outFd, data, length);
}

template <std::size_t size>
void writeOut(const char (&sequence)[size]) {
    writeOut(sequence, size - 1);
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
    if (state.outputCut) {
        writeOut(endCutSequence);
    }
    if (state.kittyPushed) {
        writeOut(kittyPop);
    }
    if (state.paletteChanged) {
        if (state.linuxPalette) {
            writeOut(linuxPaletteReset);
        } else {
            writeOut(paletteReset);
        }
    }
    writeOut(restoreSequence);
    // Flushing drops the replies to our queries that nobody has read yet.
    tcsetattr(state.inFd, TCSAFLUSH, &state.saved);
    if (state.savedStderr >= 0) {
        dup2(state.savedStderr, STDERR_FILENO);
    }
}

void enterTerminal() {
    tcsetattr(state.inFd, TCSADRAIN, &state.raw);
    writeOut(enterSequence);
    if (state.kittyPushed) {
        writeOut(kittyPush);
    }
    if (state.paletteChanged) {
        writeOut(state.palette.data(), state.palette.size());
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

// The first way the program was asked to end is the one it ends by.
void noteEnding(TerminalSession::Ending ending) {
    if (state.ending == 0) {
        state.ending = static_cast<std::sig_atomic_t>(ending);
    }
}

// A hangup or a request to end: the program ends at its next step, its recording told how,
// the terminal given back on the way out as on any other.
void onEndSignal(int signal) {
    noteEnding(signal == SIGHUP ? TerminalSession::Ending::HungUp
                                : TerminalSession::Ending::Terminated);
    wake();
}

void onResize(int) {
    state.resized = 1;
    wake();
}

void onContinue(int) {
    const int saved = errno;
    state.continues = state.continues + 1;
    // Whoever stopped us (SIGSTOP as well as a suspend key), the shell has had the terminal
    // since and left it cooked: it is taken again whole.
    if (state.active && state.inFd >= 0) {
        enterTerminal();
    }
    state.continued = 1;
    wake();
    errno = saved;
}

// Async-signal-safe: the parent of `pid` as /proc tells it, -1 when it cannot be read.
pid_t parentOf(pid_t pid) {
    char path[32] = "/proc/";
    std::size_t length = 6;
    char digits[16];
    std::size_t count = 0;
    for (auto rest = static_cast<unsigned long>(pid); rest > 0 || count == 0; rest /= 10) {
        digits[count++] = static_cast<char>('0' + rest % 10);
    }
    while (count > 0) {
        path[length++] = digits[--count];
    }
    for (const char c : std::string_view("/stat")) {
        path[length++] = c;
    }
    path[length] = 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    char line[512];
    const ssize_t got = ::read(fd, line, sizeof line);
    close(fd);
    if (got <= 0) {
        return -1;
    }
    // "pid (name) state ppid ...": the name may hold anything, so the last ')' ends it.
    const std::string_view text(line, static_cast<std::size_t>(got));
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string_view::npos || nameEnd + 4 >= text.size()) {
        return -1;
    }
    pid_t parent = 0;
    for (std::size_t i = nameEnd + 4; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        parent = parent * 10 + (text[i] - '0');
    }
    return parent;
}

// Async-signal-safe. Only a job control shell takes a stop and gives the terminal back on
// `fg`: one in our session, in a process group other than ours, above the processes of our
// group. Without one the group is orphaned (the game as a terminal's own process: tmux new,
// xterm -e, ssh host brivantelo), and the kernel discards the stop.
bool stopCanBeTaken() {
    const pid_t group = getpgrp();
    const pid_t session = getsid(0);
    pid_t ancestor = getppid();
    for (int depth = 0; depth < 64 && ancestor > 1; ++depth) {
        if (getsid(ancestor) != session) {
            return false;
        }
        if (getpgid(ancestor) != group) {
            return true;
        }
        ancestor = parentOf(ancestor);
    }
    return false;
}

void install(int signal, void (*handler)(int), int flags);

void onStop(int) {
    const int saved = errno;
    // A stop nobody can take would leave the game running on a cooked terminal, where no
    // question can be answered: it is ignored, and the terminal kept.
    if (!stopCanBeTaken()) {
        errno = saved;
        return;
    }
    const std::sig_atomic_t continuesBefore = state.continues;
    restoreTerminal();
    // Stopped as usual; onContinue takes the terminal again.
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(SIGTSTP);
    install(SIGTSTP, onStop, SA_RESTART);
    // Not stopped after all (the shell went away meanwhile): the terminal is taken back at
    // once, and the screen drawn anew.
    if (state.continues == continuesBefore && state.active && state.inFd >= 0) {
        enterTerminal();
        state.continued = 1;
        wake();
    }
    errno = saved;
}

void install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags | SA_ONSTACK;
    sigaction(signal, &action, nullptr);
}

// Closes a descriptor of the session's and marks it gone.
void closeOwned(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

void restoreAtExit() {
    restoreTerminal();
}

bool hungUp(short revents) {
    return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The terminal on `fd` opened once more, with a file description (and so a non-blocking
// flag) of its own; -1 when that cannot be done.
int reopenNonBlocking(int fd) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int reopened = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (reopened >= 0 && !isatty(reopened)) {
        close(reopened);
        return -1;
    }
    return reopened;
}

double hostSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Milliseconds for poll, rounded up so that a wait never ends just before its time and
// spins; -1 (no limit) for a negative time.
int pollTimeoutMs(double seconds) {
    return seconds < 0 ? -1 : static_cast<int>(seconds * 1000.0) + 1;
}

// Signals ignored by whoever started us (nohup, a job control shell) stay ignored.
bool ignoredOnEntry(int signal) {
    struct sigaction old {};
    return sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

// The signals that end the program by its usual way out, at its next step.
constexpr int endSignals[] = {SIGHUP, SIGTERM};

template <typename Visit>
void forEachFatalSignal(Visit visit) {
    for (const int signal : fatalSignals) {
        visit(signal);
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        visit(signal);
    }
}

// Raw: bytes as they come, no signals from keys, no flow control, no CR translation, output
// as written; reads return at once.
termios rawModeOf(const termios& saved) {
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    return raw;
}

// Every way out restores the terminal; a hangup, SIGTERM, Ctrl+C, a resize, a stop and a
// continue are noted for the front end.
void installHandlers() {
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    forEachFatalSignal([](int signal) {
        if (!ignoredOnEntry(signal)) {
            install(signal, onFatalSignal, SA_RESETHAND);
        }
    });
    state.ending = 0;
    for (const int signal : endSignals) {
        if (!ignoredOnEntry(signal)) {
            install(signal, onEndSignal, SA_RESTART);
        }
    }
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
}

}  // namespace

TerminalSession::TerminalSession(int inFd, int outFd)
    : inFd_(inFd),
      outFd_(outFd),
      hostStart_(hostSeconds()),
      lastReading_(hostStart_),
      continuesSeen_(state.continues) {
    if (state.owned) {
        throw std::logic_error(
            "a terminal session is open already: only one at a time can own the signal "
            "handlers");
    }
    if (!isatty(inFd) || !isatty(outFd) || tcgetattr(inFd, &state.saved) != 0) {
        return;
    }
    state.owned = true;
    state.inFd = inFd;
    state.outFd = outFd;
    state.raw = rawModeOf(state.saved);

    int pipeFds[2];
    if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) == 0) {
        state.wakeRead = pipeFds[0];
        state.wakeWrite = pipeFds[1];
    }
    if (isatty(STDERR_FILENO)) {
        state.savedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    }

    installHandlers();

    enterTerminal();
    frameFd_ = reopenNonBlocking(outFd);
    state.frameFd = frameFd_;
    ok_ = true;
}

TerminalSession::~TerminalSession() {
    if (!ok_) {
        return;
    }
    flush();
    state.active = 0;
    restoreTerminal();
    // What this session pushed and changed is given back: a later session starts afresh.
    state.kittyPushed = 0;
    state.paletteChanged = 0;
    forEachFatalSignal([](int signal) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == onFatalSignal) {
            std::signal(signal, SIG_DFL);
        }
    });
    for (const int signal : endSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == onEndSignal) {
            std::signal(signal, SIG_DFL);
        }
    }
    for (const int signal : {SIGINT, SIGWINCH, SIGCONT, SIGTSTP}) {
        std::signal(signal, SIG_DFL);
    }
    // With no handler left to use them, what the session opened is closed.
    closeOwned(state.frameFd);
    frameFd_ = -1;
    closeOwned(state.wakeRead);
    closeOwned(state.wakeWrite);
    closeOwned(state.savedStderr);
    state.owned = false;
}

TerminalSize TerminalSession::size() const {
    winsize ws{};
    if (ioctl(outFd_, TIOCGWINSZ, &ws) != 0) {
        return {};
    }
    return {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
}

bool TerminalSession::write(std::string_view bytes) {
    if (gone_) {
        return false;
    }
    if (frameFd_ < 0) {
        if (writeAllRaw(outFd_, bytes.data(), bytes.size())) {
            return true;
        }
        if (errno == EIO) {
            hangUp();
        }
        return false;
    }
    pending_.append(bytes);
    state.outputCut = 1;
    return sendPending();
}

bool TerminalSession::sendPending() {
    while (sending()) {
        const ssize_t written =
            ::write(frameFd_, pending_.data() + pendingStart_, pending_.size() - pendingStart_);
        if (written >= 0) {
            pendingStart_ += static_cast<std::size_t>(written);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return true;
        } else if (errno == EIO) {
            hangUp();
            return false;
        } else if (errno != EINTR) {
            dropPending();
            return false;
        }
    }
    dropPending();
    return true;
}

void TerminalSession::dropPending() {
    pending_.clear();
    pendingStart_ = 0;
    state.outputCut = 0;
}

void TerminalSession::flush() {
    if (sending() &&
        writeAllRaw(frameFd_, pending_.data() + pendingStart_, pending_.size() - pendingStart_)) {
        dropPending();
    }
}

std::string TerminalSession::read() {
    std::string bytes;
    char buffer[4096];
    while (!gone_) {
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
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (bytes.size() >= 64 * 1024) {
            break;
        }
    }
    return bytes;
}

bool TerminalSession::waitForInput(double timeoutSeconds) {
    // The program is to end: nothing more is waited for.
    if (gone_ || state.ending != 0) {
        return true;
    }
    const double start = runningSeconds();
    for (;;) {
        // poll passes over the entries whose descriptor is negative.
        pollfd fds[3] = {{inFd_, POLLIN, 0},
                         {state.wakeRead, POLLIN, 0},
                         {sending() ? frameFd_ : -1, POLLOUT, 0}};
        const double left = timeoutSeconds < 0
                                ? readingSeconds
                                : std::max(0.0, timeoutSeconds - (runningSeconds() - start));
        const int ready = poll(fds, 3, pollTimeoutMs(std::min(left, readingSeconds)));
        if (ready > 0 && (hungUp(fds[0].revents) || hungUp(fds[2].revents))) {
            hangUp();
            return true;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            char drain[64];
            while (::read(state.wakeRead, drain, sizeof drain) > 0) {
            }
        }
        // A signal can cut the poll short before its wake-up byte is seen.
        if (ready < 0 || (ready > 0 && (fds[0].revents | fds[1].revents) != 0)) {
            return true;
        }
        // The terminal took what was on its way: the wait ends once it has taken it all.
        if ((fds[2].revents & POLLOUT) != 0 && (!sendPending() || !sending())) {
            return false;
        }
        if (timeoutSeconds >= 0 && runningSeconds() - start >= timeoutSeconds) {
            return false;
        }
    }
}

double TerminalSession::runningSeconds() {
    // A stop between reading the count of continues and the clock shows as the count
    // changing meanwhile: both are read again.
    std::sig_atomic_t continues = state.continues;
    double now = hostSeconds();
    while (continues != state.continues) {
        continues = state.continues;
        now = hostSeconds();
    }
    if (continues != continuesSeen_) {
        continuesSeen_ = continues;
        stoppedSeconds_ += now - lastReading_;
    }
    lastReading_ = now;
    return now - hostStart_ - stoppedSeconds_;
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

void TerminalSession::hangUp() {
    gone_ = true;
    dropPending();
    noteEnding(Ending::HungUp);
}

TerminalSession::Ending TerminalSession::ending() const {
    return static_cast<Ending>(state.ending);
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
    // The restore on the way out ended the frame cut short; its rest would show as text, and
    // the screen is drawn anew after a return anyway.
    if (continued && sending()) {
        dropPending();
    }
    return continued;
}

}  // namespace brivantelo::terminal
