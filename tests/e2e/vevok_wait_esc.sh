#!/usr/bin/env bash
# Two stations (tmux, 80 x 25): while the first corrects a customer, the
# second opens the same one, chooses to wait, and leaves the wait with Esc:
# it is told that the correction was not made, its list is back, and the
# customer holds the first station's correction only.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
SOCK=vwe$$
trap 'tmux -L $SOCK kill-server 2>/dev/null || true; tmux -L ${SOCK}b kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
source "$HERE/lib/tmux.sh"
source "$HERE/lib/vevok_stations.sh"

vevok_register 50

two_stations

# The first station holds customer 1 in its correction form.
send k
wait_for "shows '0000001'" || fail "the first station does not list customer 1"
send Enter
wait_for "shows 'F10-tárolás'" || fail "the first station's correction did not open"

# The second one waits for it, then gives up with Esc.
osend k
wait_for "other | grep -qF '0000001'" || fail "the second station does not list customer 1"
osend Enter
wait_for "other | grep -qF 'Foglalt a rekord! Vár <I/N> ? '" 10 || fail "no question: $(other)"
osend i
wait_for "other | grep -qF 'a rekord foglalt !'" 10 || fail "no waiting box: $(other)"
osend Escape
wait_for "other | grep -qF 'Foglalt a rekord! A javítás elmaradt.'" 10 || fail "the second station was not told: $(other)"
other > "$WORK/o.txt"; grep -qF "Név ............HORVÁTH" "$WORK/o.txt" && fail "the second station opened the held record after Esc: $(cat "$WORK/o.txt")"
osend Enter
wait_for "! other | grep -qF 'A javítás elmaradt.'" || fail "the notice stays: $(other)"
wait_for "other | grep -qF '0000001'" || fail "the second station's list is not back: $(other)"

# The first station stores; the second can correct the customer now.
send Down; sleep 0.3; send -l "Első Állomás Bt."; send Enter; sleep 0.3
send F10
wait_for "shows 'ELSŐ ÁLLOMÁS BT.'" || fail "the first station's correction is not listed"
osend Enter
wait_for "other | grep -qF 'Név ............ELSŐ ÁLLOMÁS BT.'" 10 || fail "the second station cannot correct the customer now: $(other)"
osend Escape
echo "vevok wait esc: ok"
