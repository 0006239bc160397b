#!/usr/bin/env bash
# The customer register's own rules in a real terminal (tmux, 80 x 25): a new
# customer starts with the next free code, only the name and the city are
# stored in capitals, an incomplete tax number is refused, the backup's
# browser opens in the saved backup folder (kept as a path of this computer),
# and a backup is restored: refused while a second station has the register
# open, done once it left, the customer added after the backup gone and
# every index sound.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
SOCK=vvr$$
trap 'tmux -L $SOCK kill-server 2>/dev/null || true; tmux -L ${SOCK}b kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
source "$HERE/lib/tmux.sh"

mkdir -p "$WORK/prg" "$WORK/ment"
cp "$BIN/vevok" "$BIN/VEVO.tr4" "$BIN/VEVO.pr4" "$WORK/prg/"
"$WORK/prg/vevok" --sample 30 "$WORK/adat" > "$WORK/sample.txt" || fail "sample: $(cat "$WORK/sample.txt")"
printf 'User\r\n*VEVOK\r\nmentes=%s\r\n' "$WORK/ment" > "$WORK/prg/prog.res"
checks() {
  "$BIN/isam" check "$WORK/adat/VEVO.IDX" 7 --data "$WORK/adat/VEVO.DAT" 170 > "$WORK/c.txt" 2>&1 || fail "index 1 ($1): $(cat "$WORK/c.txt")"
  "$BIN/isam" check "$WORK/adat/VEVONEV.idx" 30 --dup --data "$WORK/adat/VEVO.DAT" 170 > "$WORK/c.txt" 2>&1 || fail "index 2 ($1): $(cat "$WORK/c.txt")"
}
fresh_session "export TERM=xterm-256color; $WORK/prg/vevok $WORK/adat; sleep 600"
wait_for "shows 'Főmenü'" || fail "the program did not start"

# Ins: the form offers code 31; the address keeps its small letters.
send k
wait_for "shows 'VEVO.DAT'" || fail "the list did not open"
send IC
wait_for "shows 'Vevőkód ........     31'" || fail "the new customer's form does not offer the next code"
send Enter
for value in "kiss péter" 1011 budapest "Kossuth utca 12/A" 1234; do
  send -l -- "$value"; send Enter; sleep 0.3
done
send F10
wait_for "shows 'Hibás adószám!'" || fail "an incomplete tax number was taken"
send Enter
wait_for "shows 'Adószám ........12340000-0-00'" || fail "the form was not kept open on the tax number"
send -l 12345676241; send F10
wait_for "shows '0000031 KISS PÉTER'" || fail "the new customer is not listed"
send Enter
wait_for "shows 'Cím ............Kossuth utca 12/A'" || fail "the address was upper-cased"
send Escape; sleep 0.3
send Escape
wait_for "shows 'Főmenü'" || fail "the list did not lead back to the menu"
checks add

# Backup: the browser opens in the saved folder, given as a host path.
send a
wait_for "shows 'F10-kiválaszt'" || fail "the backup's browser did not open"
shows "$(basename "$WORK")" && shows 'ment' || fail "the browser did not open in the backup folder"
send F10
wait_for "shows 'Menti a vevők állományait ide?'" || fail "the backup was not asked"
send i
wait_for "shows 'Mentés kész: 5 állomány'" || fail "the backup did not finish"
send Enter
[ -f "$WORK/ment/VEVO.DAT" ] || fail "no VEVO.DAT in the backup folder"

# A customer added after the backup.
send k
wait_for "shows 'VEVO.DAT'" || fail "the list did not open"
send IC
wait_for "shows 'Vevőkód ........     32'" || fail "the next code is not 32"
send Enter; send -l "utolsó vevő"; send F10
wait_for "shows 'UTOLSÓ VEVŐ'" || fail "customer 32 is not listed"
send Escape
wait_for "shows 'Főmenü'" || fail "the list did not lead back to the menu"

# A second station has the register open: the restore changes nothing.
tmux -f /dev/null -L ${SOCK}b new-session -d -s t -x 80 -y 25 \
  "export TERM=xterm-256color; $WORK/prg/vevok $WORK/adat; sleep 600"
other() { tmux -L ${SOCK}b capture-pane -p -t t; }
wait_for "other | grep -qF 'Főmenü'" || fail "the second station did not start"
md5sum "$WORK"/adat/* > "$WORK/before.md5"
send t
wait_for "shows 'F10-kiválaszt'" || fail "the restore's browser did not open"
send F10
wait_for "shows 'Visszatölti a vevők állományait innen?'" || fail "the restore was not asked"
send i
wait_for "shows 'egy másik munkahely is használja'" || fail "the restore did not notice the second station"
md5sum -c --quiet "$WORK/before.md5" || fail "a refused restore changed the files"
send Enter
stations() { pgrep -cf "^$WORK/prg/vevok" || true; }
tmux -L ${SOCK}b send-keys -t t v
if ! wait_for '[ "$(stations)" -lt 2 ]' 2; then
  tmux -L ${SOCK}b send-keys -t t i  # a question before leaving
  wait_for '[ "$(stations)" -lt 2 ]' 5 || fail "the second station did not end: $(other)"
fi

# Alone: the restore takes the backup back, and the check passes.
send t
wait_for "shows 'F10-kiválaszt'" || fail "the restore's browser did not open again"
send F10
wait_for "shows 'Visszatölti a vevők állományait innen?'" || fail "the restore was not asked again"
send i
wait_for "shows 'Visszatöltés kész, az indexek ellenőrizve.'" 10 || fail "the restore did not finish"
send Enter
checks restore
cmp -s "$WORK/adat/VEVO.DAT" "$WORK/ment/VEVO.DAT" || fail "the data file is not the backup's"
send k
wait_for "shows 'VEVO.DAT'" || fail "the list did not open after the restore"
send End; sleep 0.5
shows 'UTOLSÓ VEVŐ' && fail "the customer added after the backup is still there"
shows '0000031 KISS PÉTER' || fail "the backup's last customer is not listed"
echo "vevok register: ok"
