#!/usr/bin/env bash
# The entry form in a real terminal (tmux, 80 x 25) over maintdemo's
# customer file: a correction typed through the form and stored with F10
# reaches the file (the sum as a 10-byte real); an invalid date is refused
# and the field edited again; a new record with an existing code is refused
# as a duplicate; a search by a pattern in the town offers the hit; and a
# second station that opens the record being corrected is told it is busy.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
SOCK=vmf$$
trap 'tmux -L $SOCK kill-server 2>/dev/null || true; tmux -L ${SOCK}b kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
source "$HERE/lib/tmux.sh"

tmux -f /dev/null -L $SOCK new-session -d -s t -x 80 -y 25 \
  "export TERM=xterm-256color; $BIN/maintdemo $WORK/d; echo \$? > $WORK/rc; sleep 600"
wait_for "shows 'VEVO.DAT'" || fail "the screen did not come up"
send Home
wait_for "shows 'A001  Kovács Béla'" || fail "the first record is not listed"

# Correct A001: the sum, then an impossible date.
send Enter
wait_for "shows 'A vevő kódja'" || fail "the form did not open with the field's help"
send Down Down Down
sleep 0.2
send -l "250,5"
send Enter
sleep 0.2
send -l "20241399"
send Enter
wait_for "shows 'Hibás dátum!'" || fail "the date was not refused"
send Enter
wait_for "shows '20240115'" || fail "the date field did not come back with its value"
send F10
wait_for "shows '250,50 I'" || fail "the stored sum is not listed"
python3 - "$WORK/d/VEVO.DAT" <<'PY' || fail "the file does not hold 250.5 as a 10-byte real"
import sys
b = open(sys.argv[1], 'rb').read()[80:160]
m = int.from_bytes(b[40:48], 'little'); e = int.from_bytes(b[48:50], 'little')
v = m * 2.0 ** ((e & 0x7FFF) - 16383 - 63) * (-1 if e & 0x8000 else 1)
sys.exit(0 if v == 250.5 and b[0:4] == b'A001' else 1)
PY

# A new record with an existing code.
send IC
wait_for "shows 'F10-tárolás'" || fail "the new record form did not open"
send -l "a001"
send Enter
send -l "Valaki"
send F10
wait_for "shows 'Ismétlödö kulcs!'" || fail "the duplicate code was not refused"
send Enter
sleep 0.3
send Escape
wait_for "shows 'Ezt akarta ?'" || fail "leaving the typed record did not ask"
send Enter
wait_for "! shows 'F10-tárolás'" || fail "the form did not close"

# Search by a pattern in the town.
send k
wait_for "shows 'Város'" || fail "the order menu did not come"
send v
wait_for "shows 'Város :'" || fail "the search form did not open"
send -l "sik"
send Enter
wait_for "shows 'Síkfőkút'" || fail "the hit was not offered"
send Enter
sleep 0.3

# A second station opens the record this one is correcting.
send Enter
wait_for "shows 'F10-tárolás'" || fail "the correction did not open"
tmux -f /dev/null -L ${SOCK}b new-session -d -s t -x 80 -y 25 \
  "export TERM=xterm-256color; $BIN/maintdemo $WORK/d; sleep 600"
other() { tmux -L ${SOCK}b capture-pane -p -t t; }
wait_for "other | grep -qF 'VEVO.DAT'" || fail "the second station did not come up"
tmux -L ${SOCK}b send-keys -t t Home
wait_for "other | grep -qF 'A001  KOVÁCS'" || fail "the second station does not list A001"
tmux -L ${SOCK}b send-keys -t t Down Enter
wait_for "other | grep -qF 'Foglalt a rekord!'" || fail "the second station was not told the record is busy"
tmux -L ${SOCK}b send-keys -t t Right Enter
sleep 0.3
tmux -L ${SOCK}b send-keys -t t Escape
send Escape
sleep 0.3
send Escape
wait_for "[ -s $WORK/rc ]" || fail "Esc did not end the program"
[ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc")"
echo "maintdemo_form: ok"
