// The terminal taken over for the game: raw mode and the alternate screen on the way in, and
// one precomputed restore that runs on every way out (normal end, exit, terminate, fatal
// signals), so that the shell always gets its terminal back as it was. A hangup and SIGTERM
// are not fatal here: they are noted, and the program ends by its usual way out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brivantelo::terminal {

struct TerminalSize {
    int columns = 0;
    int rows = 0;
    // The window's size in pixels, where the terminal tells it (0 when not).
    int pixelWidth = 0;
    int pixelHeight = 0;
};

class TerminalSession {
  public:
    // Takes the terminal on `inFd` and `outFd`; `ok()` is false when they are no terminal.
    // Only one session can own the signal handlers: a second one while another is open
    // throws std::logic_error. The session closes everything it opened.
    TerminalSession(int inFd, int outFd);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    bool ok() const { return ok_; }

    TerminalSize size() const;
    // Sends `bytes` after whatever is still on its way, as far as the terminal takes them now:
    // a slow terminal (a slow link) never holds the game up, and the rest goes out while the
    // game waits. False when the terminal failed (what it shows is then not known).
    bool write(std::string_view bytes);
    // Bytes written that the terminal has not taken yet: the next frame waits for them, so
    // that a terminal which cannot keep up is sent fewer frames, the newest.
    bool sending() const { return pendingStart_ < pending_.size(); }
    // What has arrived, without waiting.
    std::string read();
    // Sleeps until input or a signal arrives, everything written has gone out, or the time
    // is up (negative: no limit; the time as runningSeconds counts it); meanwhile it sends
    // what is on its way as the terminal takes it. True when input or a signal came; at
    // once, without sleeping, once the program is to end.
    bool waitForInput(double timeoutSeconds);

    // Seconds of the host's time since the session began, counted only while the program
    // runs: a stopped program (SIGSTOP, a suspend from the shell) has seen no time pass, as a
    // halted PC goes on from where it stopped. The monotonic clock goes on over a stop, so a
    // stop is known by the continue that ends it and counts from the last reading before
    // it; waits read the time at least every `readingSeconds`, which bounds what a stop
    // takes of a wait's own time.
    double runningSeconds();
    static constexpr double readingSeconds = 0.25;

    // How the program has been asked to end: its terminal hung up (SIGHUP, or reads and
    // writes that find it gone, after which nothing more is read or written), or SIGTERM
    // came. The first way counts; the front end ends the program at its next step.
    enum class Ending { None, HungUp, Terminated };
    Ending ending() const;

    // The kitty keyboard protocol was pushed: the restore pops it, a return from the shell
    // pushes it again.
    void setKittyKeyboardPushed();
    // Sends `setting`, which sets the terminal's sixteen colours; the restore resets them, a
    // return from the shell sends it again.
    void setPaletteChanged(std::string_view setting, bool linuxConsole);

    // Signals seen since the last call.
    int takeInterrupts();
    bool takeResized();
    bool takeContinued();

  private:
    // Writes what is on its way until the terminal takes no more for now.
    bool sendPending();
    // Waits (while the terminal keeps taking bytes) for everything on its way to go out.
    void flush();
    void dropPending();
    // The terminal is gone.
    void hangUp();

    bool ok_ = false;
    int inFd_ = -1;
    int outFd_ = -1;
    // The terminal opened once more, non-blocking, for frames: a descriptor of its own, so
    // that whoever shares `outFd` (the shell) never sees it non-blocking. -1 where the
    // terminal cannot be opened again: frames are then written blocking on `outFd`.
    int frameFd_ = -1;
    std::string pending_;
    std::size_t pendingStart_ = 0;
    bool gone_ = false;
    // The running time's reckoning: the host's clock at the start, at the last reading, the
    // time stopped so far, and the continues already reckoned with.
    double hostStart_ = 0;
    double lastReading_ = 0;
    double stoppedSeconds_ = 0;
    int continuesSeen_ = 0;
};

}  // namespace brivantelo::terminal
