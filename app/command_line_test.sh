#!/bin/sh
# The command line of the game ($1) and of the same program built without a window ($2).
game=$1
without_window=$2
failures=0

# Nothing from the shell that ran the tests chooses a front end here.
unset DISPLAY WAYLAND_DISPLAY TMUX STY COLORTERM
export TERM=xterm-256color

# A display that answers nobody: a number without an X server's socket or lock file.
absent=99
while [ -e "/tmp/.X11-unix/X$absent" ] || [ -e "/tmp/.X$absent-lock" ]; do
    absent=$((absent + 1))
done

# expect STATUS PATTERN COMMAND...: the command exits with STATUS and its output (stdout and
# stderr) matches the extended regular expression PATTERN.
expect() {
    status=$1
    pattern=$2
    shift 2
    output=$("$@" 2>&1 </dev/null)
    got=$?
    if [ "$got" -ne "$status" ] || ! printf '%s\n' "$output" | grep -Eq -- "$pattern"; then
        echo "FAIL: $* (status $got, wanted $status and /$pattern/):"
        printf '%s\n' "$output"
        failures=$((failures + 1))
    fi
}

for help in --help -h; do
    expect 0 'usage: brivantelo' "$game" $help
    expect 0 'F1 instructions, F2 play, S sound' "$game" $help
    expect 0 '0 at any question ends the game' "$game" $help
    expect 0 'Ctrl\+C only beeps' "$game" $help
    expect 0 'Ctrl\+Z opens the instructions' "$game" $help
    expect 0 'To leave: Esc in the menu' "$game" $help
    expect 0 'over SSH the default is bell' "$game" $help
done
for version in --version -V; do
    expect 0 'VileR' "$game" $version
    expect 0 'CC BY-SA 4.0' "$game" $version
done
expect 2 'unknown option: --bogus' "$game" --bogus
expect 2 'unknown option: -x' "$game" -x
expect 2 'unknown option: stray' "$game" stray
expect 2 'option needs a value: --colors' "$game" --colors
expect 2 'unknown colour mode: 512' "$game" --colors 512
expect 2 'unknown colour mode: 512' "$game" --colors=512
expect 2 'unknown sound output: loud' "$game" --sound loud
expect 2 'unknown character set: ebcdic' "$game" --charset=ebcdic
expect 2 'unknown scale mode: half' "$game" --scale half
# Values in both forms are taken: the game then wants a terminal, which it has not here.
expect 2 'needs a terminal' "$game" --terminal --colors 256 --sound bell --charset ascii
expect 2 'needs a terminal' "$game" --terminal --colors=16 --sound=off --charset=utf8
expect 2 'this build has no window front end' "$without_window" --window
# A display named but not answering is no display: never a window nobody sees.
expect 2 'no window can be opened here' env DISPLAY=:$absent WAYLAND_DISPLAY= "$game" --window
expect 2 'needs a terminal' env DISPLAY=:$absent WAYLAND_DISPLAY= "$game"
expect 2 'no window can be opened here' env DISPLAY= WAYLAND_DISPLAY=brivantelo-none "$game" --window

[ "$failures" -eq 0 ]
