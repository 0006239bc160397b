#!/usr/bin/env bash
# Two stations on the same customer register through vevok (tmux, 80 x 25):
# while the first corrects a customer, the second, opening the same one, is
# asked whether to wait; once the first stores its correction the second can
# correct it and sees the first one's change.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
SOCK=vvs$$
trap 'tmux -L $SOCK kill-server 2>/dev/null || true; tmux -L ${SOCK}b kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
source "$HERE/lib/tmux.sh"
source "$HERE/lib/vevok_stations.sh"

vevok_register 50

two_stations

# The first station opens customer 1 for correction and holds it.
send k
wait_for "shows '0000001'" || fail "the first station does not list customer 1"
send Enter
wait_for "shows 'F10-tárolás'" || fail "the first station's correction did not open"
send Down; sleep 0.3; send -l "Első Állomás Bt."; send Enter; sleep 0.3

# The second station opens the same customer: it is asked whether to wait.
osend k
wait_for "other | grep -qF '0000001'" || fail "the second station does not list customer 1"
osend Enter
wait_for "other | grep -qF 'Foglalt a rekord! Vár <I/N> ? '" 10 || fail "the second station was not told the record is busy: $(other)"
osend n
sleep 0.5
other | grep -qF 'Vevőkód ........' && fail "the second station opened a record held by the first"

# The first one stores; the second one then opens it with the change.
send F10
wait_for "shows 'ELSŐ ÁLLOMÁS BT.'" || fail "the first station's correction is not listed"
osend Enter
wait_for "other | grep -qF 'Név ............ELSŐ ÁLLOMÁS BT.'" 10 || fail "the second station does not see the correction: $(other)"
osend Escape
# The second station lets the record go as its form closes: the check reads
# every record, so it waits for that.
wait_for "! other | grep -qF 'Vevőkód ........'" 10 || fail "the second station's form did not close: $(other)"
"$BIN/isam" check "$WORK/adat/VEVONEV.idx" 30 --dup --data "$WORK/adat/VEVO.DAT" 170 > "$WORK/c.txt" 2>&1 || fail "index 2: $(cat "$WORK/c.txt")"
echo "vevok stations: ok"
