#!/usr/bin/env bash
# The work that needs the files alone, tried while a station has vevok open
# on its customer list (tmux, 80 x 25): `tr4 rebuild`, `isam rebuild` and
# `isam reset-stuck` refuse with the number of stations and exit 1, a second
# station's "Indexek újraépítése" refuses with a box, and no data, index or
# search file changes. Once the station leaves, the rebuild runs.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
SOCK=alo$$
trap 'tmux -L $SOCK kill-server 2>/dev/null || true; tmux -L ${SOCK}b kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
source "$HERE/lib/tmux.sh"

mkdir -p "$WORK/prg"
cp "$BIN/vevok" "$BIN/VEVO.tr4" "$BIN/VEVO.pr4" "$WORK/prg/"
"$WORK/prg/vevok" --sample 300 "$WORK/adat" > "$WORK/sample.txt" || fail "sample: $(cat "$WORK/sample.txt")"
FILES="VEVO.DAT VEVO.IDX VEVO.LDX VEVONEV.idx VEVOVAR.idx"
sums() { (cd "$WORK/adat" && md5sum $FILES); }

tmux -f /dev/null -L $SOCK new-session -d -s t -x 80 -y 25 \
  "export TERM=xterm-256color; $WORK/prg/vevok $WORK/adat; sleep 600"
wait_for "shows 'Főmenü'" || fail "the station did not start"
send k
wait_for "shows '0000001'" || fail "the station does not list its customers"
BEFORE=$(sums)

cd "$WORK/adat"
cp "$WORK/prg/VEVO.tr4" "$WORK/prg/VEVO.pr4" .
if "$BIN/tr4" rebuild "VEVO/VEVO VEVO VEVONEV VEVOVAR" < /dev/null > "$WORK/o.txt" 2>&1; then
  fail "tr4 rebuild ran beside a station: $(cat "$WORK/o.txt")"
fi
grep -qF "open on 1 other station(s); nothing was rebuilt" "$WORK/o.txt" || fail "tr4: $(cat "$WORK/o.txt")"
if "$BIN/isam" rebuild "VEVO VEVONEV 170 1 9 30" < /dev/null > "$WORK/o.txt" 2>&1; then
  fail "isam rebuild ran beside a station: $(cat "$WORK/o.txt")"
fi
grep -qF "open on 1 other station(s); nothing was changed" "$WORK/o.txt" || fail "isam rebuild: $(cat "$WORK/o.txt")"
if "$BIN/isam" reset-stuck "*.*" > "$WORK/o.txt" 2>&1; then
  fail "isam reset-stuck ran beside a station: $(cat "$WORK/o.txt")"
fi
grep -qF "A file-okat még 1 munkaállomás használja!" "$WORK/o.txt" || fail "reset-stuck: $(cat "$WORK/o.txt")"
[ "$(sums)" = "$BEFORE" ] || fail "a refused command changed the files"

# A second station asks for the rebuild from its menu.
tmux -f /dev/null -L ${SOCK}b new-session -d -s t -x 80 -y 25 \
  "export TERM=xterm-256color; $WORK/prg/vevok $WORK/adat; sleep 600"
other() { tmux -L ${SOCK}b capture-pane -p -t t; }
osend() { tmux -L ${SOCK}b send-keys -t t "$@"; }
wait_for "other | grep -qF 'Főmenü'" || fail "the second station did not start"
osend i
wait_for "other | grep -qF 'Újraépíti a vevők indexeit?'" || fail "no rebuild question: $(other)"
osend i
wait_for "other | grep -qF 'A file-okat még 1 munkaállomás használja!'" 10 || fail "the second station rebuilt beside the first: $(other)"
[ "$(sums)" = "$BEFORE" ] || fail "the refused menu rebuild changed the files"
osend Enter
tmux -L ${SOCK}b kill-server

# The first station works on: it still lists its customers.
send End
wait_for "shows '0000300'" || fail "the station lost its list"

# Alone, the rebuild runs and the indexes agree with the data file.
tmux -L $SOCK kill-server
sleep 0.5
"$BIN/tr4" rebuild "VEVO/VEVO VEVO VEVONEV VEVOVAR" < /dev/null > "$WORK/o.txt" 2>&1 || fail "tr4 rebuild alone: $(cat "$WORK/o.txt")"
grep -qF "VEVONEV.idx: 300 keys" "$WORK/o.txt" || fail "tr4 rebuild alone: $(cat "$WORK/o.txt")"
echo "alone refusals: ok"
