#!/usr/bin/env bash
# Every way vevok ends, in a real terminal (tmux, 80 x 25): the normal end, a
# stop after a message (no parameter file, a data file of the wrong length, a
# data file that cannot be opened), a refused log-in, a stop for a folder it
# cannot write, and a terminating signal. Each leaves the terminal as it was
# (the shell's line after the program shows, no cell of the program's
# screen), tells why on standard error after the screen is gone, and ends
# with its own exit code.
#
# Then the installed package as an ordinary user (when the test runs as root
# and can add one): the program folder belongs to root, and so does the
# user's home here, so the settings file can be written neither in the
# program's folder nor in the user's configuration folder. The program
# starts, a save of the settings and of a password says which file could not
# be written, and the program goes on and ends normally. (With a home of his
# own the user's settings go there: tests/e2e/package.sh.)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
SRC=${SRC:-$HERE/../..}
WORK=$(mktemp -d)
chmod 755 "$WORK"
SOCK=vex$$
USER_MADE=""
cleanup() {
  tmux -L "$SOCK" kill-server 2>/dev/null || true
  [ -n "$USER_MADE" ] && userdel "$USER_MADE" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
source "$HERE/lib/tmux.sh"

# run_case NAME PROGRAM FOLDER: starts the program in a fresh session; its
# standard error goes to $WORK/NAME.err, its exit code to $WORK/NAME.rc.
run_case() {
  local name=$1 program=$2 folder=$3 as=${4:-}
  rm -f "$WORK/$name.rc" "$WORK/$name.err"
  local cmd="$program $folder 2>$WORK/$name.err; echo \$? > $WORK/$name.rc; echo SHELL-AGAIN; sleep 600"
  [ -n "$as" ] && cmd="runuser -u $as -- env -u XDG_CONFIG_HOME HOME=$WORK/home $program $folder 2>$WORK/$name.err; echo \$? > $WORK/$name.rc; echo SHELL-AGAIN; sleep 600"
  fresh_session "export TERM=xterm-256color; $cmd"
}

# ends NAME CODE TEXT: the program ended with CODE, wrote TEXT to standard
# error, and the terminal shows the shell's line and nothing of the program.
ends() {
  local name=$1 code=$2 text=$3
  wait_for "[ -s $WORK/$name.rc ]" 10 || fail "$name: the program did not end"
  local rc
  rc=$(cat "$WORK/$name.rc")
  [ "$rc" = "$code" ] || fail "$name: exit $rc, wanted $code; stderr: $(cat "$WORK/$name.err")"
  [ -z "$text" ] || grep -qF -- "$text" "$WORK/$name.err" || fail "$name: no '$text' on stderr: $(cat "$WORK/$name.err")"
  grep -q 'runtime error\|Segmentation\|AddressSanitizer' "$WORK/$name.err" &&
    fail "$name: $(cat "$WORK/$name.err")"
  wait_for "shows SHELL-AGAIN" || fail "$name: the shell's line is not on the screen"
  screen | grep -q '▒\|Vevő-nyilvántartás' && fail "$name: the program's screen was left behind"
  return 0
}

mkdir -p "$WORK/prg" "$WORK/bare" "$WORK/home"
cp "$BIN/vevok" "$BIN/VEVO.tr4" "$BIN/VEVO.pr4" "$WORK/prg/"
cp "$BIN/vevok" "$WORK/bare/"
P=$WORK/prg/vevok

# The normal end: "Vége" from the main menu.
mkdir "$WORK/d1"
run_case normal "$P" "$WORK/d1"
wait_for "shows 'Főmenü'" || fail "normal: no main menu"
send v
ends normal 0 ""

# No parameter file beside the program: the box, then the same text after it.
mkdir "$WORK/d2"
run_case noparam "$WORK/bare/vevok" "$WORK/d2"
wait_for "shows 'VEVO.tr4'" || fail "noparam: no message"
send Enter
ends noparam 1 "vevok: A vevők paraméterfájlja (VEVO.tr4) nem olvasható!"

# A data file whose length is not a whole number of records.
mkdir "$WORK/d3"
head -c 1000 /dev/zero > "$WORK/d3/VEVO.DAT"
run_case reclen "$P" "$WORK/d3"
wait_for "shows 'rekordhossz'" || fail "reclen: no message"
send Enter
ends reclen 1 "rekordhossz"

# A folder in the place of the data file: the held-file message.
mkdir -p "$WORK/d4/VEVO.DAT"
run_case folder "$P" "$WORK/d4"
wait_for "shows 'FOGLALT A FILE'" || fail "folder: no message"
send Enter
ends folder 1 "FOGLALT A FILE, FELDOLGOZAS NEM VEGEZHETO"

# Three wrong passwords.
mkdir "$WORK/d5"
printf 'User\r\n*VEVOK\r\njelszo=Titok\r\n' > "$WORK/prg/prog.res"
run_case login "$P" "$WORK/d5"
for _ in 1 2 3; do
  wait_for "shows 'Jelszó'" || fail "login: the password was not asked"
  send -l rossz; send Enter
  wait_for "shows 'Hibás jelszó!'" || fail "login: a wrong password was let in"
  send Enter
  sleep 0.3
done
wait_for "shows 'Háromszor hibás jelszó'" || fail "login: no message after the third try"
send Enter
ends login 1 "vevok: Háromszor hibás jelszó"
rm "$WORK/prg/prog.res"

# A terminating signal while the menu is up.
mkdir "$WORK/d6"
run_case signal "$P" "$WORK/d6"
wait_for "shows 'Főmenü'" || fail "signal: no main menu"
pid=$(pgrep -f "^$P $WORK/d6" | head -1)
[ -n "$pid" ] || fail "signal: no process"
kill -TERM "$pid"
ends signal 143 "Program ended by signal SIGTERM."

# --- An ordinary user -------------------------------------------------------

if [ "$(id -u)" -ne 0 ] || ! command -v useradd >/dev/null || ! command -v runuser >/dev/null; then
  echo "vevok exits ok (not root: the ordinary user's part is left out)"
  exit 0
fi
USER_MADE=vx$$
useradd -M -d "$WORK/home" "$USER_MADE" 2>/dev/null || { USER_MADE=""; echo "vevok exits ok (useradd failed: the ordinary user's part is left out)"; exit 0; }
chown "$USER_MADE" "$WORK/home"

# A data folder the user may not write: the files cannot be made.
mkdir "$WORK/ro"
chmod 555 "$WORK/ro"
run_case readonly "$P" "$WORK/ro" "$USER_MADE"
wait_for "shows 'ACCESS DENIED'" || fail "readonly: no message"
send Enter
ends readonly 1 "Hiba:ACCESS DENIED VAGY DISK FULL"
# What the system said, and where.
grep -qF "A file nem hozzáférhetö (5)" "$WORK/readonly.err" || fail "readonly: the reason is not named: $(cat "$WORK/readonly.err")"
grep -qF "VEVO.DAT" "$WORK/readonly.err" || fail "readonly: the file is not named: $(cat "$WORK/readonly.err")"

# The installed package: built as ./run package builds it, unpacked into a
# root-owned folder.
if [ "${VEVOK_EXITS_PACKAGE:-1}" = 1 ]; then
  "$SRC/run" package >"$WORK/package.log" 2>&1 || { tail -30 "$WORK/package.log"; fail "./run package"; }
  debs=("$SRC"/build/package/package/vantor_*.deb)
  [ -f "${debs[0]}" ] || fail "no package"
  dpkg-deb -x "${debs[0]}" "$WORK/root"
  chmod -R go-w "$WORK/root"
  P=$WORK/root/usr/lib/vantor/vevok/vevok
  [ -x "$P" ] || fail "the package has no $P"
else
  # The build's program in a root-owned folder stands in for the package.
  P=$WORK/prg/vevok
  rm -f "$WORK/prg/prog.res"
fi
mkdir "$WORK/user-data"
chown "$USER_MADE" "$WORK/user-data"
# No configuration folder can be made in a home the user may not write (the
# one the cases above made goes first).
rm -rf "$WORK/home/.config"
chown root "$WORK/home"
chmod 555 "$WORK/home"
run_case user "$P" "$WORK/user-data" "$USER_MADE"
wait_for "shows 'Főmenü'" || fail "user: no main menu"
send b
wait_for "shows 'Mentések mappája'" || fail "user: the settings form did not open"
send F10
wait_for "shows 'A beállítások nem menthetők'" || fail "user: a settings save that failed was not reported"
shows 'prog.res' || fail "user: the message does not name the file"
send Enter
sleep 0.3
send j
wait_for "shows 'Uj jelszó'" || fail "user: no new password box"
send -l abc; send Enter
wait_for "shows 'még egyszer'" || fail "user: the second entry was not asked"
send -l abc; send Enter
wait_for "shows 'A beállítások nem menthetők'" || fail "user: a password that was not saved was not reported"
shows 'érvényes' && fail "user: a password that was not saved was called valid"
send Enter
wait_for "shows 'Főmenü'" || fail "user: no main menu after the message"
send v
ends user 0 ""
[ ! -e "$(dirname "$P")/prog.res" ] || fail "user: a settings file appeared in the program folder"
echo "vevok exits ok"
