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
# Help and version written nowhere fail, and say so.
expect 1 'brivantelo: cannot write the output: .' sh -c '"$0" --help > /dev/full' "$game"
expect 1 'brivantelo: cannot write the output: .' sh -c '"$0" -V > /dev/full' "$game"
expect 1 'brivantelo: cannot write the output: .' sh -c '"$0" --help >&-' "$game"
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
expect 0 'replay=FILE' "$game" --help
expect 2 'speed is a whole number from 1 to 100: 0' "$game" --replay=x --speed=0
expect 2 'speed is a whole number from 1 to 100: 101' "$game" --replay=x --speed=101
expect 2 'speed is a whole number from 1 to 100: fast' "$game" --replay=x --speed fast
expect 2 '--speed goes with --replay' "$game" --speed=2
expect 2 'no --replay or --record with it' "$game" --continue=a --replay=b
expect 2 'no --replay or --record with it' "$game" --continue=a --record=b
expect 2 '--at goes with --headless --replay' "$game" --replay=a --at=100
expect 2 '--at is a model time in whole milliseconds: soon' "$game" --headless --replay=a --at=soon
expect 2 '--headless plays a kept game' "$game" --headless
expect 2 '--headless records nothing' "$game" --headless --replay=a --record=b
expect 2 'option needs a value: --record' "$game" --record
# Kept games: never written over; one that ended by itself, or of version 1, is not continued;
# one killed is; its keys go on from standard input with no screen, and the file stays one
# game.
kept=$(mktemp -d)
printf 'brivantelo-recording 2\nstart 12:00:00.00\n811 x\n1327 F2\n1640 1\n1900 Ent' >"$kept/killed.txt"
expect 2 'killed.txt: cannot be written: a game is kept there already' "$game" --record="$kept/killed.txt"
printf 'brivantelo-recording 2\nstart 12:00:00.00\n811 x\nend 900\n' >"$kept/ended.txt"
expect 2 'ended.txt: this game ended by itself' "$game" --continue="$kept/ended.txt"
printf 'brivantelo-recording 1\nstart 12:00:00.00\n811 x\n' >"$kept/old.txt"
expect 2 'old.txt: made by an older version' "$game" --continue="$kept/old.txt"
expect 2 'nothing.txt: cannot be read' "$game" --continue="$kept/nothing.txt"
expect 0 'Quanti giocatori \(1-4\)\?' "$game" --headless --replay="$kept/killed.txt"
expect 0 'Premi:' "$game" --headless --replay="$kept/killed.txt" --at=1000
printf 'Enter\nU\ng\no\nEnter\n' | "$game" --headless --continue="$kept/killed.txt" >"$kept/screen.txt" 2>&1
if ! grep -q 'Ugo,su che cavallo punti' "$kept/screen.txt" ||
    [ "$(grep -c brivantelo-recording "$kept/killed.txt")" -ne 1 ] ||
    ! tail -n 1 "$kept/killed.txt" | grep -Eq '^stop [0-9]+ input-ended$' ||
    grep -q 'Ent$' "$kept/killed.txt"; then
    echo "FAIL: a killed game continued with no screen:"
    cat "$kept/screen.txt" "$kept/killed.txt"
    failures=$((failures + 1))
fi
expect 0 'Ugo,su che cavallo punti' "$game" --headless --replay="$kept/killed.txt"
expect 2 'standard input:2: unknown key Frobnicate' sh -c \
    'printf "Enter\nFrobnicate\n" | "$0" --headless --continue="$1"' "$game" "$kept/killed.txt"
# What is not a file is refused at once, never waited on; a name that is not a file is not
# taken for a kept game; a key on standard input is quoted escaped.
mkfifo "$kept/fifo.txt"
mkdir "$kept/folder.txt"
expect 2 'fifo.txt: cannot be read: not a file' timeout 10 "$game" --headless --replay="$kept/fifo.txt"
expect 2 'folder.txt: cannot be read: not a file' "$game" --continue="$kept/folder.txt"
expect 2 '/dev/null: cannot be written: something that is not a file is there' "$game" --record=/dev/null
printf 'brivantelo-recording 2\nstart 12:00:00.00\n' >"$kept/quoted.txt"
expect 2 'standard input:1: unknown key \\x1b\[2J\\x00x$' sh -c \
    'printf "\033[2J\000x\n" | "$0" --headless --continue="$1"' "$game" "$kept/quoted.txt"
# A game that cannot start leaves no file behind, so its name is still free to record into;
# a file name is never empty.
expect 2 'needs a terminal' "$game" --terminal --record="$kept/new.txt"
expect 2 'no window can be opened here' env DISPLAY=:$absent WAYLAND_DISPLAY= "$game" --window \
    --record="$kept/new.txt"
if [ -e "$kept/new.txt" ]; then
    echo "FAIL: a game that never started left $kept/new.txt"
    failures=$((failures + 1))
fi
for option in record replay continue; do
    expect 2 "--$option needs a file name" "$game" --$option=
done

# The language is the texts' alone: a game recorded in Italian, played back in English,
# shows English screens and comes to the same standings, cash and names.
one_race=$(dirname "$0")/recordings/one_race.txt
expect 0 'Ugo, which horse will you back' "$game" --headless --replay="$one_race" --at=2000 --lang=en
expect 2 'the language is it or en: fr' "$game" --lang=fr
italian=$("$game" --headless --replay="$one_race" --at=30000 --lang=it)
english=$("$game" --headless --replay="$one_race" --at=30000 --lang=en)
if [ "$italian" != "$english" ] || ! printf '%s\n' "$english" | grep -q '400\$'; then
    echo "FAIL: the standings differ with the language:"
    printf '%s\n' "$italian" "$english"
    failures=$((failures + 1))
fi
rm -rf "$kept"

# A display named but not answering is no display: never a window nobody sees.
expect 2 'no window can be opened here' env DISPLAY=:$absent WAYLAND_DISPLAY= "$game" --window
expect 2 'needs a terminal' env DISPLAY=:$absent WAYLAND_DISPLAY= "$game"
expect 2 'no window can be opened here' env DISPLAY= WAYLAND_DISPLAY=brivantelo-none "$game" --window
# A compositor that takes the connection and never answers (a hung desktop): the program
# gives up on it within its 2 s, never running unseen. A listening socket that reads nothing
# is such a compositor.
runtime=$(mktemp -d)
python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(4)
time.sleep(60)' "$runtime/mute-wayland" &
mute=$!
for _ in $(seq 100); do [ -S "$runtime/mute-wayland" ] && break; sleep 0.05; done
expect 2 'WAYLAND_DISPLAY .* does not answer' env -u DISPLAY XDG_RUNTIME_DIR="$runtime" \
    WAYLAND_DISPLAY=mute-wayland timeout 5 "$game" --window
expect 2 'needs a terminal' env -u DISPLAY XDG_RUNTIME_DIR="$runtime" \
    WAYLAND_DISPLAY=mute-wayland timeout 5 "$game"
kill "$mute"
rm -rf "$runtime"

[ "$failures" -eq 0 ]
