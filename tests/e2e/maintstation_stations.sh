#!/usr/bin/env bash
# Two stations at one customer file, each the record screen in a terminal of
# its own (tmux, 80 x 25): A corrects a record and holds it; B asks for it and
# gets "Foglalt a rekord! Vár <I/N> ? ": Nem leaves it alone, Igen waits with
# the waiting box until A stores with F10, and B then has A's change. B cannot
# delete a record A holds ("Foglalt a rekord!"), and a record A deletes while
# B shows it gives B "A rekordot idöközben törölték !". The files pass the
# full check afterwards and both programs end with code 0.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
SOCK=vms$$
trap 'tmux -L $SOCK kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT

on() { STATION=$1; }
screen() { tmux -L "$SOCK" capture-pane -p -t "$STATION"; }
send() { tmux -L "$SOCK" send-keys -t "$STATION" "$@"; }
shows() { screen | grep -qF -- "$1"; }
fail() {
  echo "FAIL: $*" >&2
  for s in a b; do echo "--- screen of $s:" >&2; tmux -L "$SOCK" capture-pane -p -t $s >&2 || true; done
  exit 1
}
wait_for() {
  local n=$(( ${2:-10} * 20 ))
  for _ in $(seq 1 "$n"); do
    if eval "$1"; then return 0; fi
    sleep 0.05
  done
  return 1
}
# The form's name line (row of "Név ....").
form_name() { screen | grep -o 'Név \.\.\.\.* [^│]*' | head -1 | sed 's/ *$//'; }

"$BIN/maintstation" seed "$WORK" 5 || fail "seed"
start() {
  tmux -f /dev/null -L "$SOCK" new-session -d -s "$1" -x 80 -y 25 \
    "export TERM=xterm-256color; $BIN/maintstation $WORK; echo \$? > $WORK/rc.$1; sleep 600"
}
start a
start b
on a; wait_for "shows 'K005'" || fail "A did not come up"
on b; wait_for "shows 'K005'" || fail "B did not come up"

# A corrects K001 and holds it.
on a; send Enter
wait_for "shows 'F10-tárolás Esc-kilépés'" || fail "A's form did not open"
send Enter; send -l "Elso modositas"
wait_for "shows 'ELSO MODOSITAS'" || fail "A's typing"

# B: Nem leaves the record alone.
on b; send Enter
wait_for "shows 'Foglalt a rekord! Vár <I/N> ?'" || fail "B was not asked"
send n
wait_for "! shows 'Foglalt a rekord!'" || fail "Nem did not close the question"
wait_for "! shows 'F10-tárolás'" || fail "Nem opened the form anyway"
shows 'Vevő 1' || fail "B's list lost K001"

# B: Igen waits with the waiting box.
send Enter
wait_for "shows 'Foglalt a rekord! Vár <I/N> ?'" || fail "B was not asked again"
send i
wait_for "shows 'a rekord foglalt !'" || fail "no waiting box"
shows 'Rec.no: 1' || fail "the waiting box names no record"

# A stores: B gets the record with A's change.
on a; send F10
wait_for "! shows 'F10-tárolás'" || fail "A's form did not close"
on b
wait_for "! shows 'a rekord foglalt !'" 10 || fail "B still waits after A stored"
wait_for "[ \"\$(form_name)\" = 'Név .......... ELSO MODOSITAS' ]" || fail "B's form shows: $(form_name)"
send Escape
wait_for "! shows 'F10-tárolás'" || fail "B's form did not close"
wait_for "shows 'ELSO MODOSITAS'" || fail "B's list does not show the change"

# A holds K002; B cannot delete it.
on a; send Down Enter
wait_for "shows 'F10-tárolás Esc-kilépés'" || fail "A's second form"
on b; send Down T
wait_for "shows 'Foglalt a rekord!'" || fail "B deleted a held record"
shows 'Vár <I/N>' && fail "the deletion asked to wait"
send Enter
wait_for "! shows 'Foglalt a rekord!'" || fail "the notice stayed"
on a; send Escape
wait_for "! shows 'F10-tárolás'" || fail "A's second form did not close"
shows 'Vevő 2' || fail "K002 is gone"

# B stands on K003; A deletes it; B's Enter finds it deleted.
on b; send Down
sleep 0.5
on a; send Down T
wait_for "shows 'Biztosan törölni akart? I/N'" || fail "A was not asked"
send i
wait_for "! shows 'Vevő 3'" || fail "A did not delete K003"
on b; send Enter
wait_for "shows 'A rekordot idöközben törölték !'" || fail "B was not told"
send Enter
wait_for "! shows 'idöközben'" || fail "the notice stayed"

# Both leave; the files hold what happened.
on b; send Escape; sleep 0.3; send Escape
on a; send Escape
wait_for "[ -s $WORK/rc.a ] && [ -s $WORK/rc.b ]" || fail "the programs did not end"
[ "$(cat $WORK/rc.a)$(cat $WORK/rc.b)" = "00" ] || fail "exit codes $(cat $WORK/rc.a) $(cat $WORK/rc.b)"
"$BIN/maintstation" verify "$WORK" > "$WORK/live.txt" || fail "the files do not pass the check"
expected=$'K001 ELSO MODOSITAS\nK002 Vevő 2\nK004 Vevő 4\nK005 Vevő 5'
[ "$(cat "$WORK/live.txt")" = "$expected" ] || fail "records: $(cat "$WORK/live.txt")"
echo "maintstation stations: ok"
