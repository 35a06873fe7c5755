// The terminal taken over for the game: raw mode and the alternate screen on the way in, and
// one precomputed restore that runs on every way out (normal end, exit, terminate, fatal
// signals), so that the shell always gets its terminal back as it was.
#pragma once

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
    TerminalSession(int inFd, int outFd);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    bool ok() const { return ok_; }

    TerminalSize size() const;
    // False when the terminal did not take all of it (what it shows is then not known).
    bool write(std::string_view bytes);
    // What has arrived, without waiting.
    std::string read();
    // Sleeps until input or a signal arrives, or the time is up (negative: no limit).
    // Reads and waits end the program (status 129, the terminal restored as far as it can
    // be) when the terminal has hung up.
    void waitForInput(double timeoutSeconds);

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
    bool ok_ = false;
    int inFd_ = -1;
    int outFd_ = -1;
};

}  // namespace brivantelo::terminal
