#!/usr/bin/env bash
# tr4's data commands over the customer register: the 10,000-customer
# sample exported, imported into an empty folder and exported again gives
# the same bytes (CSV and JSON Lines) and passes tr4 check; a refused import
# changes nothing; tr4 edit adds, corrects and deletes a customer in tmux
# while a second station, vevok, sees each change.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
SOCK=t4d$$
trap 'tmux -L $SOCK kill-server 2>/dev/null || true; tmux -L ${SOCK}b kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
source "$HERE/lib/tmux.sh"

mkdir -p "$WORK/prg"
cp "$BIN/tr4" "$BIN/vevok" "$BIN/VEVO.tr4" "$BIN/VEVO.pr4" "$WORK/prg/"
OPEN="VEVO/VEVO VEVO VEVONEV VEVOVAR"
T4="$WORK/prg/tr4"
"$WORK/prg/vevok" --sample 10000 "$WORK/adat" > "$WORK/sample.txt" || fail "sample: $(cat "$WORK/sample.txt")"
cd "$WORK"

# The round trip, through CSV and through JSON Lines.
for format in csv jsonl; do
  mkdir -p "$WORK/$format"
  "$T4" export "$OPEN" --data adat --format $format -o "a.$format" 2> err.txt || fail "export: $(cat err.txt)"
  [ "$(wc -l < "a.$format")" -ge 10000 ] || fail "the $format export is short"
  "$T4" import "$OPEN" "a.$format" --data $format > imp.txt 2>&1 || fail "import $format: $(cat imp.txt)"
  grep -qF "10000 lines: 10000 added, 0 corrected, 0 refused" imp.txt || fail "import $format: $(cat imp.txt)"
  "$T4" export "$OPEN" --data $format --format $format -o "b.$format" 2> err.txt || fail "export: $(cat err.txt)"
  cmp "a.$format" "b.$format" || fail "the $format round trip changed the export"
  "$T4" check "$OPEN" $format > chk.txt || fail "check after the $format import: $(cat chk.txt)"
  grep -qF "ok: 10000 records; 3 indexes and the search file agree" chk.txt || fail "check: $(cat chk.txt)"
done
# Into the register itself, every line is a duplicate: refused, nothing changed.
before=$(cat adat/VEVO.* adat/VEVONEV.idx adat/VEVOVAR.idx | md5sum)
if "$T4" import "$OPEN" a.csv --data adat > imp.txt 2>&1; then fail "duplicates were imported"; fi
grep -qF "line 2, field KOD: the key \"0000001\" exists in the file (record 1)" imp.txt || fail "import: $(head -3 imp.txt)"
[ "$(cat adat/VEVO.* adat/VEVONEV.idx adat/VEVOVAR.idx | md5sum)" = "$before" ] || fail "a refused import changed the files"
# A folder as input, and a missing section: one line, exit 1.
if "$T4" import "$OPEN" adat --data csv 2> err.txt; then fail "a folder was imported"; fi
[ "$(wc -l < err.txt)" = 1 ] || fail "folder input: $(cat err.txt)"
if "$T4" export "VEVO/NINCS VEVO" --data adat > /dev/null 2> err.txt; then fail "a missing section exported"; fi
[ "$(wc -l < err.txt)" = 1 ] || fail "missing section: $(cat err.txt)"

# tr4 edit over the register, vevok as the second station.
tmux -f /dev/null -L $SOCK new-session -d -s t -x 80 -y 25 \
  "export TERM=xterm-256color; cd $WORK; $T4 edit '$OPEN' csv; echo \$? > $WORK/rc; sleep 600"
tmux -f /dev/null -L ${SOCK}b new-session -d -s t -x 80 -y 25 \
  "export TERM=xterm-256color; $WORK/prg/vevok $WORK/csv; sleep 600"
other() { tmux -L ${SOCK}b capture-pane -p -t t; }
osend() { tmux -L ${SOCK}b send-keys -t t "$@"; }
wait_for "shows 'Főmenü'" || fail "tr4 edit did not start"
wait_for "other | grep -qF 'Főmenü'" || fail "vevok did not start"
osend k
wait_for "other | grep -qF 'VEVO.DAT'" || fail "vevok's list did not open"

send k
wait_for "shows 'VEVO.DAT'" || fail "tr4 edit's list did not open"
wait_for "shows 'Kód    Név'" || fail "the section's own list header is not shown"
send IC
wait_for "shows 'F10-tárolás'" || fail "the new record's form did not open"
wait_for "shows 'Vevőkód ........'" || fail "the section's labels are not shown"
for value in 10001 "Új Állomás Kft." 8230 "Balatonfüred" "Ősz utca 3." 12345676222 20240229 i "-1234,56" "tr4 edit"; do
  send -l -- "$value"; send Enter; sleep 0.3
done
wait_for "shows '0010001 ÚJ ÁLLOMÁS KFT.              8230 BALATONFÜRED           1.234,56- I'" ||
  fail "the new customer is not listed"
osend End
wait_for "other | grep -qF '0010001 ÚJ ÁLLOMÁS KFT.'" || fail "vevok does not see the added customer: $(other)"

# Correct its city.
send Enter
wait_for "shows 'Vevőkód ........  10001'" || fail "the correction form did not open"
send Down Down Down; sleep 0.3
send -l "Sümeg"; send Enter; sleep 0.3; send F10
wait_for "shows '8230 SÜMEG'" || fail "the corrected city is not listed"
osend Escape
wait_for "other | grep -qF 'Főmenü'" || fail "vevok's list did not close"
osend k
wait_for "other | grep -qF 'VEVO.DAT'" || fail "vevok's list did not open again"
osend End
wait_for "other | grep -qF '0010001 ÚJ ÁLLOMÁS KFT.              8230 SÜMEG'" ||
  fail "vevok does not see the correction: $(other)"

# Delete it.
send t
wait_for "shows 'Biztosan'" || fail "the deletion was not asked"
send i
wait_for "! shows '0010001'" || fail "the customer is still listed"
osend Escape
wait_for "other | grep -qF 'Főmenü'" || fail "vevok's list did not close"
osend k
wait_for "other | grep -qF 'VEVO.DAT'" || fail "vevok's list did not open again"
osend End
wait_for "other | grep -qF '0010000 '" || fail "vevok does not show the last sample customer: $(other)"
other | grep -qF '0010001' && fail "vevok still shows the deleted customer"

send Escape
wait_for "shows 'Főmenü'" || fail "Esc did not lead back to the menu"
send v
wait_for "test -s $WORK/rc" || fail "Vége did not end tr4 edit"
[ "$(cat "$WORK/rc")" = 0 ] || fail "tr4 edit ended with $(cat "$WORK/rc")"
"$T4" check "$OPEN" csv > chk.txt || fail "check after the edits: $(cat chk.txt)"
echo "tr4 data: ok"
