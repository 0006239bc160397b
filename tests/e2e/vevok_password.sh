#!/usr/bin/env bash
# vevok's password in a real terminal (tmux, 80 x 25). A password kept as
# text by an older prog.res lets the user in once and is then replaced by its
# salted hash; the settings file becomes its owner's alone. After a save of
# the settings form, "Jelszó megadása" still asks the current password and
# stores the new one; the next start asks for it. The log-in box has one
# width whatever the password, and only the whole password lets the user in
# ("abcd" is not "abc").
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
SOCK=vpw$$
trap 'tmux -L $SOCK kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
source "$HERE/lib/tmux.sh"

mkdir -p "$WORK/prg" "$WORK/adat"
cp "$BIN/vevok" "$BIN/VEVO.tr4" "$BIN/VEVO.pr4" "$WORK/prg/"
RES=$WORK/prg/prog.res
printf 'User\r\n*VEVOK\r\njelszo=Titok\r\n' > "$RES"
chmod 644 "$RES"

start() {
  rm -f "$WORK/rc"
  fresh_session "export TERM=xterm-256color; $WORK/prg/vevok $WORK/adat; echo \$? > $WORK/rc; sleep 600"
  wait_for "shows 'Jelszó :'" || fail "the password was not asked"
}
stored() { sed -n 's/^jelszo=\(.*\)\r$/\1/p' "$RES"; }
# The row of the log-in box that holds "Jelszó :", from its left frame on.
box_row() { screen | grep 'Jelszó :' | sed 's/^[^│]*//'; }
login() {   # $1 the password typed; $2 yes / no: whether it lets the user in
  send -l "$1"; send Enter
  if [ "$2" = yes ]; then
    wait_for "shows 'Főmenü'" || fail "'$1' did not let the user in"
  else
    wait_for "shows 'Hibás jelszó!'" || fail "'$1' was let in"
    send Enter
    wait_for "shows 'Jelszó :'" || fail "no second try after '$1'"
  fi
}
quit() {
  send v
  wait_for "[ -s $WORK/rc ]" || fail "the program did not end"
  [ "$(cat "$WORK/rc")" = 0 ] || fail "exit $(cat "$WORK/rc")"
}

# The older plain password: only the whole of it, in any case.
start
box_old=$(box_row)
login "titokk" no
login "tit" no
login "tITok" yes
quit
hash=$(stored)
case $hash in '$y$'*) ;; *) fail "the plain password was not replaced by a hash: '$hash'" ;; esac
grep -qi 'titok' "$RES" && fail "the password's text is still in prog.res"
[ "$(stat -c %a "$RES")" = 600 ] || fail "prog.res is readable by others: $(stat -c %a "$RES")"

# The settings form saved, then a new password: the current one is asked.
start
login "titok" yes
send b
wait_for "shows 'Mentések mappája'" || fail "the settings form did not open"
send F10
wait_for "shows 'Főmenü'" || fail "no main menu after the settings form"
send j
wait_for "shows 'Jelszó :'" || fail "the current password was not asked after a settings save"
send -l "titok"; send Enter
wait_for "shows 'Uj jelszó'" || fail "no new password box"
send -l "abc"; send Enter
wait_for "shows 'még egyszer'" || fail "the second entry was not asked"
send -l "abc"; send Enter
wait_for "shows 'Az új jelszó érvényes.'" || fail "the new password was not taken"
send Enter
wait_for "shows 'Főmenü'" || fail "no main menu"
quit
new=$(stored)
case $new in '$y$'*) ;; *) fail "the new password is not stored as a hash: '$new'" ;; esac
[ "$new" != "$hash" ] || fail "the new password was not stored"
grep -q '^rendkod=' "$RES" || fail "the settings form's values were lost"

# The next start asks for the new password; the box is as wide as before.
start
[ "$(box_row)" = "$box_old" ] || fail "the log-in box changed with the password: '$(box_row)' / '$box_old'"
login "titok" no
login "abcd" no
login "ABC" yes
quit
echo "vevok password ok"
