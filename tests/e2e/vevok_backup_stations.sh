#!/usr/bin/env bash
# A backup while a second station works on the register (tmux, 80 x 25): the
# second station holds a customer open for correction (its record locked)
# while the first backs up, and the backup is taken, checked and reported;
# then the second stores its correction and adds a customer, and a second
# backup holds both. The copies pass the engine's full check.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
SOCK=vvb$$
trap 'tmux -L $SOCK kill-server 2>/dev/null || true; tmux -L ${SOCK}b kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
source "$HERE/lib/tmux.sh"
source "$HERE/lib/vevok_stations.sh"

mkdir -p "$WORK/ment"
vevok_register 200
printf 'User\r\n*VEVOK\r\nmentes=%s\r\n' "$WORK/ment" > "$WORK/prg/prog.res"
check_copy() {
  "$BIN/isam" check "$WORK/ment/VEVO.IDX" 7 --data "$WORK/ment/VEVO.DAT" 170 > "$WORK/c.txt" 2>&1 || fail "index 1 of the copy ($1): $(cat "$WORK/c.txt")"
  "$BIN/isam" check "$WORK/ment/VEVONEV.idx" 30 --dup --data "$WORK/ment/VEVO.DAT" 170 > "$WORK/c.txt" 2>&1 || fail "index 2 of the copy ($1): $(cat "$WORK/c.txt")"
}

two_stations 'echo ENDED $?'

backup() {
  send a
  wait_for "shows 'F10-kiválaszt'" || fail "the backup's browser did not open ($1)"
  send F10
  wait_for "shows 'Menti a vevők állományait ide?'" || fail "the backup was not asked ($1)"
  send i
  wait_for "shows 'Mentés kész: 5 állomány, az indexek ellenőrizve.'" 20 || fail "the backup was not reported done and checked ($1)"
  send Enter
  wait_for "shows 'Főmenü'" || fail "the program did not come back to its menu ($1)"
}

# The second station holds customer 3 open for correction.
osend k
wait_for "other | grep -qF '0000003'" || fail "the second station does not list customer 3"
osend Down Down Enter
wait_for "other | grep -qF 'F10-tárolás'" || fail "the second station's correction did not open"
osend Down; sleep 0.3; osend -l "Mentés Közben Kft."; osend Enter; sleep 0.3

backup "a record held"
check_copy "a record held"

# The correction is stored and a customer added; the next backup holds both.
osend F10
wait_for "! other | grep -qF 'F10-tárolás'" || fail "the correction was not stored: $(other)"
wait_for "other | grep -qF 'MENTÉS KÖZBEN KFT.'" || fail "the stored name is not listed: $(other)"
osend IC
wait_for "other | grep -qF 'Vevőkód ........    201'" || fail "the new customer's form does not offer code 201: $(other)"
osend Enter; osend -l "Új Vevő Bt."; osend Enter; sleep 0.3
osend F10
wait_for "other | grep -qF 'ÚJ VEVŐ BT.'" || fail "the new customer is not listed: $(other)"

backup "after a correction and an add"
check_copy "after a correction and an add"
python3 - "$WORK/ment/VEVO.DAT" <<'EOF' || fail "the copy lacks the second station's changes"
import sys
data = open(sys.argv[1], "rb").read()
name = "MENTÉS KÖZBEN KFT.".encode("cp852")
new = "ÚJ VEVŐ BT.".encode("cp852")
sys.exit(0 if name in data and new in data else 1)
EOF
send v
wait_for "shows 'ENDED 0'" || fail "the first station did not end cleanly"
echo "PASS: vevok_backup_stations"
