#!/usr/bin/env bash
# The record list in a real terminal (tmux, 80 x 25) while another station
# deletes and adds records of the same files: every page shown holds keys in
# order, each key once; Enter names the highlighted record; after the other
# station has stopped, Home shows the first keys of the index exactly; Esc
# ends the program with code 0.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
SOCK=vld$$
trap 'tmux -L $SOCK kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
source "$HERE/lib/tmux.sh"

# The keys of the list rows (window rows 5..20), in screen order.
shown_keys() { screen | sed -n 5,20p | grep -o 'K[0-9]\{6\}' || true; }
check_order() {
  local keys
  keys=$(shown_keys)
  [ -n "$keys" ] || fail "no rows shown ($1)"
  [ "$keys" = "$(echo "$keys" | sort -u)" ] || fail "rows out of key order or twice ($1)"
}

"$BIN/listdemo" make "$WORK" 400 || fail "make"
tmux -f /dev/null -L $SOCK new-session -d -s t -x 80 -y 25 \
  "export TERM=xterm-256color; $BIN/listdemo show $WORK; echo \$? > $WORK/rc; sleep 600"
wait_for "shows 'K000000'" || fail "the list did not come up"
check_order start

"$BIN/listdemo" churn "$WORK" 4 > "$WORK/churn.out" &
CHURN=$!
for k in PgDn PgDn Down Down Down PgDn Up Up PgUp End PgUp Up Home PgDn Down PgDn End Home \
         PgDn PgDn PgDn Down Down Up PgUp; do
  send "$k"
  sleep 0.15
  check_order "after $k"
done
wait $CHURN || fail "the other station failed"
grep -q ' changes' "$WORK/churn.out" || fail "the other station made no changes"

# The files are still: the first page is the index's first 16 keys.
send Home
sleep 0.3
check_order "Home at rest"
want=$("$BIN/isam" keys "$WORK/LISTA.IDX" 7 | head -16 | cut -f2)
[ "$(shown_keys)" = "$want" ] || fail "the first page differs from the index: $(echo $want)"

# Enter names the highlighted row (the third) below the list.
send Down Down Enter
third=$(echo "$want" | sed -n 3p)
wait_for "shows 'Választott: $third'" || fail "Enter did not name $third"

# A click on the sixth row moves the highlight there; a double click on the
# eighth chooses it at once.
send Home
sleep 0.3
click 20 10
sleep 0.3
send Enter
sixth=$(echo "$want" | sed -n 6p)
wait_for "shows 'Választott: $sixth'" || fail "a click and Enter did not choose $sixth"
# (the second press must come alone, within a quarter of a second)
send -l $'\e[<0;20;12M\e[<0;20;12m'
send -l $'\e[<0;20;12M'
send -l $'\e[<0;20;12m'
eighth=$(echo "$want" | sed -n 8p)
wait_for "shows 'Választott: $eighth'" || fail "a double click did not choose $eighth"

send Escape
wait_for "[ -s $WORK/rc ]" || fail "Esc did not end the program"
[ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc")"
echo "listdemo_stations: ok"
