#!/usr/bin/env bash
# filesdemo's drive chooser and file browser in a real terminal (tmux, 80 x 25):
# a file two folders down picked by arrows and Enter, and again by mouse double
# clicks; an accented name of the disk shown and returned; the current folder
# the same afterwards; a remembered network drive (a stand-in fstab, mount
# table and mount command) connected when it is opened; the drive menu.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
SOCK=vfb$$
LOG=$WORK/log
trap 'tmux -L $SOCK kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT

source "$HERE/lib/tmux.sh"
lines() { [ -f "$LOG" ] && wc -l < "$LOG" || echo 0; }
# The log line before the last one (the last is the "cwd" line).
chosen() { tail -2 "$LOG" | head -1; }

mkdir -p "$WORK/d/egy/ketto" "$WORK/d/árvíz" "$WORK/net"
echo x > "$WORK/d/egy/ketto/cél.txt"
echo y > "$WORK/d/egy/a.dat"
echo z > "$WORK/d/readme.txt"
echo "//srv/share $WORK/net cifs user,noauto 0 0" > "$WORK/fstab"
: > "$WORK/mountinfo"
cat > "$WORK/mount.sh" <<MOUNT
#!/bin/sh
echo "90 1 0:90 / \$1 rw - cifs //srv/share rw" >> "$WORK/mountinfo"
echo hello > "\$1/hello.txt"
MOUNT
chmod 755 "$WORK/mount.sh"

fresh_session "bash --norc"
send "cd $WORK/d && export TERM=xterm-256color DRIVES='W=$WORK/d;N=$WORK/net' DRIVES_FSTAB=$WORK/fstab DRIVES_MOUNTINFO=$WORK/mountinfo DRIVES_MOUNT=$WORK/mount.sh && $BIN/filesdemo --log $LOG ; echo \$? > $WORK/rc" Enter
wait_for "shows 'Programindítás'" || fail "filesdemo did not start"

# By arrows and Enter: W:\ lists the drives row, [ÁRVÍZ], [EGY], readme.txt.
send b
wait_for "shows '[EGY]'" || fail "the browser did not open"
shows '[ÁRVÍZ]' || fail "the accented folder name is not shown"
shows 'readme.txt' || fail "the file is not listed"
shows ' F10-kiválaszt Esc-kilép' || fail "no legend"
n=$(lines)
send Down Down Enter
wait_for "shows '[KETTO]'" || fail "Enter did not open EGY"
shows 'W:\egy' || fail "the title does not name the folder"
send Down Enter
wait_for "shows 'cél.txt'" || fail "Enter did not open KETTO"
send Down Enter
wait_for "[ \$(lines) -ge $((n + 2)) ]" || fail "no file was picked"
chosen | iconv -f CP852 -t UTF-8 | grep -qxF 'browse W:\egy\ketto\cél.txt' || fail "picked: $(chosen)"
[ "$(tail -1 "$LOG")" = 'cwd W:\' ] || fail "the current folder changed: $(tail -1 "$LOG")"
wait_for "! shows '[KETTO]'" || fail "the browser's window stayed"

# By mouse: a double click opens a folder and picks a file.
# Two double clicks are kept apart by more than the double-click time, as a
# person's are: a first press within it of the last release would make a
# double click of its own.
dclick() {
  local pos
  sleep 0.3
  pos=$(find_text "$1")
  [ -n "$pos" ] || fail "'$1' is not on the screen"
  # shellcheck disable=SC2086
  click $pos
  click $pos
}
n=$(lines)
send b
wait_for "shows '[EGY]'" || fail "the browser did not open again"
dclick '[EGY]'
wait_for "shows '[KETTO]'" || fail "a double click did not open EGY"
dclick '[KETTO]'
wait_for "shows 'cél.txt'" || fail "a double click did not open KETTO"
dclick 'cél.txt'
wait_for "[ \$(lines) -ge $((n + 2)) ]" || fail "a double click picked nothing"
chosen | iconv -f CP852 -t UTF-8 | grep -qxF 'browse W:\egy\ketto\cél.txt' || fail "clicked: $(chosen)"
[ "$(tail -1 "$LOG")" = 'cwd W:\' ] || fail "the current folder changed: $(tail -1 "$LOG")"

# The remembered network drive: listed as a connection while it is not
# mounted; opening it mounts it and lists its root.
n=$(lines)
send b
wait_for "shows '[EGY]'" || fail "the browser did not open a third time"
send Enter
wait_for "shows '[N: \\\\SRV\\SHARE]'" || fail "no remembered connection in the drive list"
shows '[W:]' || fail "W: is not in the drive list"
send End Enter
wait_for "shows 'hello.txt'" || fail "opening the connection did not list its root"
grep -q "$WORK/net" "$WORK/mountinfo" || fail "the mount command did not run"
send End Enter
wait_for "[ \$(lines) -ge $((n + 2)) ]" || fail "nothing picked on N:"
[ "$(chosen)" = 'browse N:\hello.txt' ] || fail "picked on N: $(chosen)"

# The drive menu: N: is a drive now; Esc answers 0, a letter chooses.
n=$(lines)
send d
wait_for "shows 'N:'" || fail "the drive menu did not open"
shows 'Fix egység' || fail "no drive kind in the menu"
send w
wait_for "[ \$(lines) -ge $((n + 2)) ]" || fail "the menu gave no answer"
[ "$(chosen)" = 'drive W' ] || fail "menu: $(chosen)"
n=$(lines)
send d
wait_for "shows 'N:'" || fail "the drive menu did not open again"
send Escape
wait_for "[ \$(lines) -ge $((n + 2)) ]" || fail "Esc gave no answer"
[ "$(chosen)" = 'drive 0' ] || fail "menu Esc: $(chosen)"

send q
wait_for "[ -s $WORK/rc ]" || fail "q did not end the program"
[ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc")"
echo "files_browser: ok"
