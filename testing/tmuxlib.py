"""The game in a real terminal: a tmux pane of fixed size, keys sent as a player types them,
and the screen read back with its colours.

A test script imports this, writes `test_*` functions that take `start` (which starts the
game in a fresh pane and returns its `Game`), and ends with `run_tests(globals())`; it exits
77 (skipped) when tmux is missing. A new group of screens is one more script,
e2e/test_<group>.py, and its name in the list in terminal/CMakeLists.txt. A script runs on its
own too: python3 test_<group>.py path/to/brivantelo [test_name ...].
"""

import itertools
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

SKIPPED = 77
_sessions = itertools.count()

# The sixteen PC colours, to find what the game's colours look like in each colour mode.
PC_RGB = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
          0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]


def nearest_256(pc_color):
    """The xterm 256-colour index the game uses for a PC colour (cube and grey ramp)."""
    levels = [0, 95, 135, 175, 215, 255]
    rgb = PC_RGB[pc_color]
    r, g, b = rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255
    best, best_distance = 16, None
    for index in range(16, 256):
        if index < 232:
            ir, ig, ib = (levels[(index - 16) // 36], levels[(index - 16) // 6 % 6],
                          levels[(index - 16) % 6])
        else:
            ir = ig = ib = 8 + 10 * (index - 232)
        distance = (r - ir) ** 2 + (g - ig) ** 2 + (b - ib) ** 2
        if best_distance is None or distance < best_distance:
            best, best_distance = index, distance
    return best


class TestFailure(AssertionError):
    pass


def absent_display():
    """A display that answers nobody: a number without an X server's socket, abstract socket
    or lock file."""
    with open("/proc/net/unix") as sockets:
        listening = sockets.read()
    for number in range(99, 1000):
        socket = "/tmp/.X11-unix/X%d" % number
        if not (os.path.exists(socket) or os.path.exists("/tmp/.X%d-lock" % number) or
                ("@" + socket) in listening):
            return ":%d" % number
    raise TestFailure("no free display number")


def _environment():
    """This process's environment without the display or multiplexer of the shell that ran
    the tests: each pane is inside the test's own tmux server, and a display is the test's
    to give."""
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("TMUX", "TMUX_PANE", "STY", "DISPLAY", "WAYLAND_DISPLAY",
                                   "COLORTERM", "SSH_CONNECTION", "SSH_TTY")}
    environment["TERM"] = "xterm-256color"
    return environment


class Game:
    """The game running in a tmux pane of `columns` x `rows`, started with `args`."""

    def __init__(self, binary, columns=80, rows=25, args=("--terminal", "--colors=256"),
                 keep_status=False, env=()):
        """With `keep_status` a shell runs the game and keeps its status in a file; that
        shell outlives the pane's hangup (kill_pane), and the game meets it as usual."""
        self.binary = binary
        self.socket = "brivantelo-e2e-%d-%d" % (os.getpid(), next(_sessions))
        self.directory = tempfile.mkdtemp(prefix="brivantelo-e2e-")
        self.log = os.path.join(self.directory, "output")
        open(self.log, "wb").close()
        # A placeholder first, so that the pane stays when the game ends.
        self.tmux("new-session", "-d", "-x", str(columns), "-y", str(rows), "-s", "game",
                  "sleep 600")
        self.tmux("set-option", "-g", "remain-on-exit", "on")
        self.tmux("set-option", "-g", "window-size", "manual")
        # No sound device: the tests make no noise and the bell is the one they hear.
        # `env` adds or overrides variables ("NAME=value"; "NAME=" empties one).
        game = "env TERM=screen-256color COLORTERM= SDL_AUDIODRIVER=dummy %s '%s' %s" % (
            " ".join(env), binary, " ".join("'%s'" % a for a in args))
        # tmux now and then is late to collect a status, so a shell can keep it in a file;
        # otherwise the game is the pane's own process, for signals.
        self.status_file = os.path.join(self.directory, "status")
        # The shell ignores the hangup, the game in its subshell does not.
        command = ("trap '' HUP; (trap - HUP; exec %s); echo $? > '%s'" %
                   (game, self.status_file) if keep_status else "exec " + game)
        # The game starts once its output is being collected, so that none of it is missed.
        ready = "brivantelo-ready-%d" % os.getpid()
        self.tmux("respawn-pane", "-k", "-t", "game",
                  "tmux -L '%s' wait-for %s; %s" % (self.socket, ready, command))
        self.tmux("pipe-pane", "-t", "game", "cat >> '%s'" % self.log)
        self.tmux("wait-for", "-S", ready)

    # tmux itself.
    def tmux(self, *arguments):
        result = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *arguments],
                                capture_output=True, text=True, env=_environment())
        if result.returncode != 0:
            raise TestFailure("tmux %s: %s" % (" ".join(arguments), result.stderr.strip()))
        return result.stdout

    def info(self, format_string):
        return self.tmux("display-message", "-p", "-t", "game", format_string).strip()

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", "kill-server"],
                       capture_output=True, env=_environment())
        shutil.rmtree(self.directory, ignore_errors=True)
        # The server may leave its socket behind.
        sockets = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), "tmux-%d" % os.getuid())
        try:
            os.remove(os.path.join(sockets, self.socket))
        except OSError:
            pass

    # Input, as a player types it: tmux key names ("F1", "Escape", "Enter", "C-c"), text,
    # or raw bytes as a particular terminal sends them.
    def press(self, *keys):
        self.tmux("send-keys", "-t", "game", *keys)

    def type(self, text):
        self.tmux("send-keys", "-t", "game", "-l", text)

    def send_bytes(self, data):
        self.tmux("send-keys", "-t", "game", "-H", *("%02x" % b for b in data))

    def resize(self, columns, rows):
        self.tmux("resize-window", "-t", "game", "-x", str(columns), "-y", str(rows))

    # The program.
    @property
    def pid(self):
        return int(self.info("#{pane_pid}"))

    @property
    def dead(self):
        return self.info("#{pane_dead}") == "1"

    def exit_status(self):
        """The game's exit status, for a game started with keep_status (None while it runs)."""
        try:
            with open(self.status_file) as status:
                return int(status.read())
        except (OSError, ValueError):
            return None

    def signal(self, number):
        os.kill(self.pid, number)

    def program_pid(self):
        """The game's own process: the pane's, or the one its shell started (keep_status)."""
        binary = os.path.realpath(self.binary)
        pending = [self.pid]
        while pending:
            pid = pending.pop()
            try:
                # The executable's link ends in " (deleted)" once the binary is built again
                # while the test runs: the command line still names it.
                with open("/proc/%d/cmdline" % pid, "rb") as command:
                    program = command.read().split(b"\0")[0].decode(errors="replace")
                if binary in (os.path.realpath("/proc/%d/exe" % pid),
                              os.path.realpath(program) if program else None):
                    return pid
                with open("/proc/%d/task/%d/children" % (pid, pid)) as children:
                    pending.extend(int(child) for child in children.read().split())
            except OSError:
                pass
        raise TestFailure("the game is not running in the pane")

    def signal_program(self, number):
        os.kill(self.program_pid(), number)

    def kill_pane(self):
        """Closes the pane as a closed terminal window would: the game's terminal hangs up.
        The tmux server goes with it; only exit_status and output answer after this."""
        self.tmux("kill-pane", "-t", "game")

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def output(self):
        """Every byte the program has written to the terminal."""
        with open(self.log, "rb") as log:
            return log.read()

    def left_terminal_restored(self):
        """Whether the program gave the terminal back: main screen, cursor shown (tmux
        itself hides the cursor of a dead pane, so the program's last word counts)."""
        output = self.output()
        return (self.info("#{alternate_on}") == "0" and
                output.rfind(b"\x1b[?25h") > output.rfind(b"\x1b[?25l") and
                output.rfind(b"\x1b[?1049l") > output.rfind(b"\x1b[?1049h"))

    def bells(self):
        with open(self.log, "rb") as log:
            return log.read().count(b"\a")

    # The screen.
    def lines(self):
        return self.tmux("capture-pane", "-p", "-N", "-t", "game").split("\n")

    def screen(self):
        return "\n".join("%2d|%s" % (n + 1, line) for n, line in enumerate(self.lines()))

    def text_at(self, row, column, length):
        """The text at a row and column (both from 1)."""
        lines = self.lines()
        line = lines[row - 1] if row - 1 < len(lines) else ""
        return line[column - 1:column - 1 + length].ljust(length)

    def cells(self):
        """Every row as a list of (character, foreground, background); colours as tmux keeps
        them: an int for a palette index, a string for 24-bit, None for the default."""
        rows = []
        output = self.tmux("capture-pane", "-p", "-e", "-N", "-t", "game")
        # tmux writes a colour once, where it changes: it holds on across line ends.
        foreground = background = None
        for line in output.split("\n"):
            row = []
            for part in re.split(r"(\x1b\[[0-9;:]*m)", line):
                if part.startswith("\x1b["):
                    foreground, background = _sgr(part[2:-1], foreground, background)
                else:
                    row.extend((c, foreground, background) for c in part)
            rows.append(row)
        return rows

    def colors_at(self, row, column):
        rows = self.cells()
        line = rows[row - 1] if row - 1 < len(rows) else []
        if column - 1 >= len(line):
            return (None, None)
        _, foreground, background = line[column - 1]
        return (foreground, background)

    # Waiting for what a player would see.
    def wait_until(self, what, condition, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            if condition():
                return
            if time.monotonic() > deadline:
                raise TestFailure("timed out waiting for %s; the screen:\n%s" %
                                  (what, self.screen()))
            time.sleep(0.05)

    def wait_text_at(self, row, column, text, timeout=10.0):
        self.wait_until("%r at row %d, column %d" % (text, row, column),
                        lambda: self.text_at(row, column, len(text)) == text, timeout)

    def wait_text(self, text, timeout=10.0):
        self.wait_until("%r anywhere" % text, lambda: text in "\n".join(self.lines()), timeout)

    # The way every game begins: a key on the title, F2 in the menu.
    def open_registration(self):
        self.wait_text_at(23, 27, "Premi un tasto per iniziare.")
        self.press("x")
        self.wait_text_at(10, 15, "Premi:")
        self.press("F2")
        self.wait_text("Quanti giocatori (1-4)?")

    # From "Quanti giocatori": the players, each staking the whole cash on the horse of
    # their number, and the race started.
    def stake_everything(self, names, stake="500"):
        self.type(str(len(names)))
        self.press("Enter")
        for number, name in enumerate(names, 1):
            self.wait_text("COME TI CHIAMI GIOC.  %d ?" % number)
            self.type(name)
            self.press("Enter")
        for horse, name in enumerate(names, 1):
            self.wait_text(name + ",su che cavallo punti (batti il numero)?")
            self.type(str(horse))
            self.press("Enter")
        for name in names:
            self.wait_text(name + ",quanto punti su")
            self.type(stake)
            self.press("Enter")
        self.wait_text("Premi un tasto per farli partire.")
        self.press("Enter")

    def wait_dead(self, timeout=10.0):
        self.wait_until("the program to end", lambda: self.dead, timeout)

    def wait_exit_status(self, timeout=10.0):
        """The status of a game started with keep_status, once it has ended."""
        self.wait_until("the exit status", lambda: self.exit_status() is not None, timeout)
        return self.exit_status()

    # What a race ends with.
    def race_winner(self, timeout=60.0):
        """Follows a race to its end message (on the 40-column screen, each cell two terminal
        columns wide, wherever the terminal's size puts it): the winner's name."""
        message = "H a   v i n t o   "
        self.wait_text(message, timeout)
        # The winner's name blinks: it is the reading taken in the visible half.
        readings = []

        def name():
            line = next((line for line in self.lines() if message in line), "")
            start = line.find(message) + len(message)
            readings.append(line[start:start + 28] if message in line else "")
            return readings[-1].strip() != ""

        self.wait_until("the winner's name", name)
        return readings[-1]

    def standing_cash(self, timeout=20.0):
        """The cash in the standings' frame."""
        self.wait_text("C A S H", timeout)
        found = []
        self.wait_until("the cash frame", lambda: found.extend(
            re.findall(r"│ *(\d+)\$ │", "\n".join(self.lines()))) or found, 10)
        return found[0]

    def finish_game(self, player="Ugo", menu_row=10):
        """From a race on: its winner, 0 at the next bet, the standings' cash, and out through
        the menu (its "Premi:" on `menu_row`, which the terminal's size moves)."""
        winner = self.race_winner()
        self.wait_text(player + ",su che cavallo punti (batti il numero)?", 30)
        self.type("0")
        self.press("Enter")
        cash = self.standing_cash()
        self.wait_text_at(menu_row, 15, "Premi:", 15)
        self.press("Escape")
        status = self.wait_exit_status()
        check(status == 0, "exit status %s at the end" % status, self)
        return winner, cash


def _sgr(parameters, foreground, background):
    values = [int(v) if v else 0 for v in re.split("[;:]", parameters)] if parameters else [0]
    i = 0
    while i < len(values):
        v = values[i]
        if v == 0:
            foreground = background = None
        elif v in (38, 48) and i + 1 < len(values):
            if values[i + 1] == 5 and i + 2 < len(values):
                color, i = values[i + 2], i + 2
            elif values[i + 1] == 2 and i + 4 < len(values):
                color, i = "%02x%02x%02x" % tuple(values[i + 2:i + 5]), i + 4
            else:
                color = None
            if v == 38:
                foreground = color
            else:
                background = color
        elif v == 39:
            foreground = None
        elif v == 49:
            background = None
        elif 30 <= v <= 37:
            foreground = v - 30
        elif 40 <= v <= 47:
            background = v - 40
        elif 90 <= v <= 97:
            foreground = v - 90 + 8
        elif 100 <= v <= 107:
            background = v - 100 + 8
        i += 1
    return foreground, background


def check(condition, message, game=None):
    if not condition:
        raise TestFailure(message + ("\nthe screen:\n" + game.screen() if game else ""))


def run_tests(namespace):
    """Runs every `test_*` function of the script, each with the game binary from the
    command line; exits 0, 1 on a failure, or 77 when tmux is missing."""
    if shutil.which("tmux") is None:
        print("SKIP: tmux is not installed")
        sys.exit(SKIPPED)
    if len(sys.argv) < 2:
        print("usage: %s path/to/brivantelo [test name...]" % sys.argv[0])
        sys.exit(2)
    binary = os.path.abspath(sys.argv[1])
    wanted = set(sys.argv[2:])
    failures = 0
    for name, function in sorted(namespace.items()):
        if not name.startswith("test_") or not callable(function):
            continue
        if wanted and name not in wanted:
            continue
        started = time.monotonic()
        games = []

        def start(columns=80, rows=25, args=("--terminal", "--colors=256"), keep_status=False,
                  env=()):
            game = Game(binary, columns, rows, args, keep_status, env)
            games.append(game)
            return game

        try:
            function(start)
            print("ok    %s (%.1f s)" % (name, time.monotonic() - started))
        except Exception:
            failures += 1
            print("FAIL  %s\n%s" % (name, traceback.format_exc()))
        finally:
            for game in games:
                game.close()
    sys.exit(1 if failures else 0)


__all__ = ["Game", "TestFailure", "absent_display", "check", "nearest_256", "run_tests",
           "signal"]
