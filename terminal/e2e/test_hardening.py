#!/usr/bin/env python3
"""The terminal front end against the odd ways of terminals and of whoever started it: a
terminal that hangs up without a signal, a stop by SIGSTOP, every deadly signal, a
non-blocking terminal, a terminal that cannot place the cursor, a paste flood, tmux."""

import errno
import fcntl
import os
import pty
import select
import signal
import struct
import termios
import time

from tmuxlib import check, run_tests

TITLE_PROMPT = b"Premi un tasto per iniziare."
TITLE_PROMPT_AT = (23, 27, "Premi un tasto per iniziare.")
F2 = b"\x1bOQ"


class PtyGame:
    """The game on a pseudo-terminal of 80 x 25 whose far end is this test: it reads only
    when told to, and can hang up."""

    def __init__(self, binary, block_hangup=False, non_blocking=False, term="xterm-256color"):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            try:
                if block_hangup:
                    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGHUP])
                if non_blocking:
                    # stdin, stdout and stderr share the one open terminal.
                    flags = fcntl.fcntl(1, fcntl.F_GETFL)
                    fcntl.fcntl(1, fcntl.F_SETFL, flags | os.O_NONBLOCK)
                env = dict(os.environ, TERM=term, COLORTERM="", SDL_AUDIODRIVER="dummy")
                for name in ("TMUX", "STY", "DISPLAY", "WAYLAND_DISPLAY"):
                    env.pop(name, None)
                os.execve(binary, [binary, "--terminal", "--colors=16"], env)
            finally:
                os._exit(127)
        self.resize(80, 25)
        self.received = b""
        self.status = None

    def read_for(self, seconds):
        end = time.monotonic() + seconds
        while self.master >= 0:
            left = end - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError as error:
                if error.errno == errno.EIO:
                    break
                raise
            if not data:
                break
            self.received += data

    def wait_output(self, text, timeout=10.0):
        end = time.monotonic() + timeout
        while text not in self.received and time.monotonic() < end:
            self.read_for(0.05)
        check(text in self.received, "%r never came; the last bytes: %r" %
              (text, self.received[-300:]))

    def resize(self, columns, rows):
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def send(self, data):
        os.write(self.master, data)

    def hang_up(self):
        os.close(self.master)
        self.master = -1

    def wait_exit(self, timeout):
        """The exit status (a negative signal number for a signal), None if still running."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = os.waitstatus_to_exitcode(status)
                return self.status
            time.sleep(0.02)
        return None

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except OSError:
                pass
        if self.master >= 0:
            os.close(self.master)
            self.master = -1


def pty_game(start, **options):
    game = PtyGame(start().binary, **options)
    _pty_games.append(game)
    return game


_pty_games = []


def test_a_terminal_that_hangs_up_without_a_signal_ends_the_program(start):
    # At the title, and in the wait of the too-small notice.
    for small in (False, True):
        game = pty_game(start, block_hangup=True)
        game.wait_output(TITLE_PROMPT)
        if small:
            game.resize(60, 20)
            game.wait_output(b"Terminale troppo piccolo")
        game.hang_up()
        status = game.wait_exit(5)
        if status is None:
            print("      cpu after the hangup: %.0f %% of a core" % (100 * _cpu_share(game)))
        check(status == 129, "exit status %r after the hangup (small: %s)" % (status, small))
    print("      cpu after the hangup: 0 (the program ended, status 129)")


def _cpu_share(game):
    before = game.cpu_seconds()
    time.sleep(1)
    return game.cpu_seconds() - before


def _wait_stopped(pid, timeout=10.0):
    end = time.monotonic() + timeout
    while True:
        with open("/proc/%d/stat" % pid) as stat:
            if stat.read().rsplit(")", 1)[1].split()[0] == "T":
                return
        check(time.monotonic() < end, "the game did not stop")
        time.sleep(0.01)


def test_the_game_takes_the_terminal_back_after_a_sigstop_and_a_continue(start):
    game = pty_game(start)
    game.wait_output(TITLE_PROMPT)
    os.kill(game.pid, signal.SIGSTOP)
    _wait_stopped(game.pid)
    # The shell, meanwhile, puts the terminal back into its cooked state.
    attributes = termios.tcgetattr(game.master)
    attributes[3] |= termios.ECHO | termios.ICANON | termios.ISIG
    termios.tcsetattr(game.master, termios.TCSANOW, attributes)
    game.received = b""
    os.kill(game.pid, signal.SIGCONT)
    game.wait_output(TITLE_PROMPT)
    lflag = termios.tcgetattr(game.master)[3]
    check(lflag & (termios.ECHO | termios.ICANON | termios.ISIG) == 0,
          "the terminal stayed cooked: lflag %#o" % lflag)
    check(b"\x1b[?1049h" in game.received, "the alternate screen was not taken again")


def test_every_signal_that_ends_the_program_gives_the_terminal_back(start):
    numbers = (signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGXCPU, signal.SIGXFSZ,
               signal.SIGTRAP, signal.SIGSYS, signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO,
               signal.SIGPWR, signal.SIGRTMIN + 2, signal.SIGRTMAX)
    for number in numbers:
        game = start()
        game.wait_text_at(*TITLE_PROMPT_AT)
        game.signal(number)
        game.wait_dead()
        game.wait_until("signal %d: the terminal given back" % number,
                        game.left_terminal_restored)
        game.close()


def test_a_non_blocking_terminal_still_gets_every_frame_whole(start):
    game = pty_game(start, non_blocking=True)
    # Nobody reads for a while: the terminal's buffer fills and writes would fail.
    time.sleep(1.5)
    game.wait_output(TITLE_PROMPT)
    game.send(b"x")
    time.sleep(1)
    game.send(F2)
    time.sleep(1.5)
    game.wait_output(b"Quanti giocatori (1-4)? ")


def test_a_terminal_without_cursor_addressing_exits_2_with_one_line(start):
    binary = start().binary
    for term in ("dumb",):
        game = PtyGame(binary, term=term)
        _pty_games.append(game)
        status = game.wait_exit(5)
        check(status == 2, "TERM=%s: exit status %r" % (term, status))
        game.wait_output(b"cannot place the cursor")
        text = game.received.strip()
        check(b"\x1b" not in text, "TERM=%s: escape sequences written: %r" % (term, text))
        check(len(text.split(b"\n")) == 1 and text, "TERM=%s: message %r" % (term, text))


def test_the_linux_console_still_plays(start):
    game = pty_game(start, term="linux")
    game.wait_output(TITLE_PROMPT)
    check(b"\x1b_G" not in game.received, "an image query went to the Linux console")


def test_a_one_megabyte_paste_at_a_prompt_rings_a_few_bells(start):
    game = pty_game(start)
    game.wait_output(TITLE_PROMPT)
    game.send(b"x")
    game.read_for(0.5)
    game.send(F2)
    game.wait_output(b"Quanti giocatori (1-4)? ")
    game.read_for(0.3)
    before = len(game.received)
    paste = b"\x1b[200~" + b"7" * (1 << 20) + b"\x1b[201~"
    for at in range(0, len(paste), 4096):
        game.send(paste[at:at + 4096])
        game.read_for(0)
    game.read_for(2)
    written = len(game.received) - before
    bells = game.received[before:].count(b"\a")
    print("      a 1 MB paste: %d bytes written, %d bells" % (written, bells))
    check(bells <= 20, "%d bells for one paste" % bells)
    check(game.wait_exit(0) is None, "the program ended")


def test_the_image_query_leaves_the_tmux_pane_title_alone(start):
    game = start()
    title = game.info("#{pane_title}")
    game.wait_text_at(*TITLE_PROMPT_AT)
    time.sleep(0.3)
    check(game.info("#{pane_title}") == title,
          "the pane title became %r" % game.info("#{pane_title}"), game)


def _resident_megabytes(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0


def test_a_huge_terminal_costs_no_more_memory_or_cpu(start):
    # A sanitizer build keeps freed memory for a while: here it is to count as freed.
    options = os.environ.get("ASAN_OPTIONS", "")
    os.environ["ASAN_OPTIONS"] = (options + ":" if options else "") + "quarantine_size_mb=0"
    try:
        game = start()
    finally:
        if options:
            os.environ["ASAN_OPTIONS"] = options
        else:
            del os.environ["ASAN_OPTIONS"]
    game.wait_text_at(*TITLE_PROMPT_AT)
    game.press("x")
    game.wait_text_at(10, 15, "Premi:")
    before = _resident_megabytes(game.pid)
    game.resize(2000, 2000)
    game.wait_until("the menu in the middle",
                    lambda: game.info("#{window_width}") == "2000", 5)
    time.sleep(1.5)
    cpu = game.cpu_seconds()
    time.sleep(2)
    used = (game.cpu_seconds() - cpu) / 2
    after = _resident_megabytes(game.pid)
    print("      2000 x 2000 at the menu: RSS %.1f MB (%.1f MB at 80 x 25), %.1f %% of a core" %
          (after, before, 100 * used))
    check(not game.dead, "the program ended")
    # One frame of all 2000 x 2000 cells alone would be 48 MB.
    check(after < before + 16, "RSS %.1f MB at 2000 x 2000" % after)
    check(used < 0.2, "%.1f %% of a core" % (100 * used))


def test_an_esc_typed_during_the_too_small_notice_is_dropped(start):
    game = pty_game(start)
    game.wait_output(TITLE_PROMPT)
    game.send(b"x")
    game.wait_output(b"Premi:")
    game.resize(60, 20)
    game.wait_output(b"Terminale troppo piccolo")
    # An Esc, and the way back to a fitting size before the Esc's silence is over.
    game.send(b"\x1b")
    time.sleep(0.05)
    game.received = b""
    game.resize(80, 25)
    game.wait_output(b"Premi:")
    status = game.wait_exit(1.5)
    check(status is None, "the Esc of the notice ended the game after it (status %r)" % status)


def _run():
    try:
        run_tests(globals())
    finally:
        for game in _pty_games:
            game.close()


if __name__ == "__main__":
    _run()
