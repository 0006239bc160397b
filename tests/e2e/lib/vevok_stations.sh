# Two vevok stations on one customer register, each on a tmux server of its
# own (80 x 25). The script sets BIN, WORK and SOCK and sources lib/tmux.sh
# first: send, screen and shows then drive the first station, osend and
# other the second.

# vevok_register N: the program and its parameter files in $WORK/prg and a
# register of N sample customers in $WORK/adat.
vevok_register() {
  mkdir -p "$WORK/prg"
  cp "$BIN/vevok" "$BIN/VEVO.tr4" "$BIN/VEVO.pr4" "$WORK/prg/"
  "$WORK/prg/vevok" --sample "$1" "$WORK/adat" > "$WORK/sample.txt" || fail "sample: $(cat "$WORK/sample.txt")"
}

other() { tmux -L "${SOCK}b" capture-pane -p -t t; }
osend() { tmux -L "${SOCK}b" send-keys -t t "$@"; }

# two_stations [AFTER]: vevok on the register on both servers, and a wait
# for both main menus. AFTER is a command the first station's shell runs
# once vevok has ended (its screen then shows what it printed).
two_stations() {
  tmux -f /dev/null -L "$SOCK" new-session -d -s t -x 80 -y 25 \
    "export TERM=xterm-256color; $WORK/prg/vevok $WORK/adat; ${1:-true}; sleep 600"
  tmux -f /dev/null -L "${SOCK}b" new-session -d -s t -x 80 -y 25 \
    "export TERM=xterm-256color; $WORK/prg/vevok $WORK/adat; sleep 600"
  wait_for "shows 'Főmenü'" || fail "the first station did not start"
  wait_for "other | grep -qF 'Főmenü'" || fail "the second station did not start"
}
