#!/usr/bin/env bash
# A new user's walk through vevok, the customer register, in a real terminal
# (tmux, 80 x 25), over a register of sample customers: log in with the
# password, add a customer with every kind of field, find it by code, by name
# and by a pattern, correct it, filter the list, delete it, change a setting
# and see it after a restart, back up to a folder and rebuild the indexes.
# After each step that changes the files every index passes `isam check
# --data`; the backup's copies pass it as well.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
SOCK=vvw$$
trap 'tmux -L $SOCK kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
source "$HERE/lib/tmux.sh"

# The program in its own folder (its settings file lives there), the data in another.
mkdir -p "$WORK/prg" "$WORK/ment"
cp "$BIN/vevok" "$BIN/VEVO.tr4" "$BIN/VEVO.pr4" "$WORK/prg/"
"$WORK/prg/vevok" --sample 300 "$WORK/adat" > "$WORK/sample.txt" || fail "sample: $(cat "$WORK/sample.txt")"
grep -q "300 customers" "$WORK/sample.txt" || fail "sample count: $(cat "$WORK/sample.txt")"
printf 'User\r\n*VEVOK\r\njelszo=Titok\r\nmentes=C:%s\r\n' "${WORK//\//\\}" > "$WORK/prg/prog.res"

checks() {   # $1: folder
  "$BIN/isam" check "$1/VEVO.IDX" 7 --data "$1/VEVO.DAT" 170 > "$WORK/c1.txt" 2>&1 || fail "index 1 ($2): $(cat "$WORK/c1.txt")"
  "$BIN/isam" check "$1/VEVONEV.idx" 30 --dup --data "$1/VEVO.DAT" 170 > "$WORK/c2.txt" 2>&1 || fail "index 2 ($2): $(cat "$WORK/c2.txt")"
  "$BIN/isam" check "$1/VEVOVAR.idx" 50 --dup --data "$1/VEVO.DAT" 170 > "$WORK/c3.txt" 2>&1 || fail "index 3 ($2): $(cat "$WORK/c3.txt")"
}
start() {
  fresh_session "export TERM=xterm-256color; $WORK/prg/vevok $WORK/adat; echo \"rc=\$?\" > $WORK/rc; sleep 600"
  wait_for "shows 'Jelszó'" || fail "the password was not asked"
  send -l "rossz"; send Enter
  wait_for "shows 'Hibás jelszó!'" || fail "a wrong password was let in"
  send Enter
  sleep 0.3
  send -l "titok"; send Enter
  wait_for "shows 'Főmenü'" || fail "the main menu did not come after the password"
}
start
checks "$WORK/adat" start

# Add a customer: a number, texts with accents, a digit code, a date, yes/no,
# a negative balance on the form's second page, a note.
send k
wait_for "shows 'VEVO.DAT'" || fail "the list did not open"
send IC
wait_for "shows 'F10-tárolás'" || fail "the new customer's form did not open"
for value in 777 "Árvíztűrő Tükörfúrógép Kft." 8230 "Balatonfüred" "Ősz utca 3." 12345676222 20240229 i "-1234,56" "Próba ügyfél, ő ű"; do
  send -l -- "$value"; send Enter; sleep 0.3
done
wait_for "shows '0000777 ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP KFT.  8230 BALATONFÜRED           1.234,56- I'" || fail "the new customer is not listed"
checks "$WORK/adat" add

# Find it by code ...
send Home; send k
wait_for "shows 'Kód Név Város'" || fail "the search orders were not offered"
send k; sleep 0.3; send -l 777; send Enter
wait_for "row 4 | grep -qF '0000777 ÁRVÍZTŰRŐ'" || fail "the search by code did not reach it"
# ... by name (the list then runs in the order of names) ...
send Home; send k; sleep 0.3; send n
wait_for "shows 'NEV :'" || fail "the name's search form did not open"
send -l "ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP KFT."; send Enter
sleep 0.5
if shows 'Nincs ilyen kulcs!'; then send Enter; fi
wait_for "row 4 | grep -qF 'ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP'" || fail "the search by name did not reach it"
send Escape
wait_for "shows 'Főmenü'" || fail "Esc did not lead back to the menu"
# ... and by a pattern in the name or the city.
send m
wait_for "shows 'Név vagy város része'" || fail "the pattern form did not open"
send -l "tükörfúr"; send Enter; sleep 0.3; send Enter
wait_for "shows 'Találatok'" || fail "the hits were not offered"
wait_for "shows 'ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP KFT.'" || fail "the pattern did not find it"
send Enter
wait_for "row 4 | grep -qF '0000777 ÁRVÍZTŰRŐ'" || fail "the chosen hit is not the list's first row"

# Correct its city.
send Enter
wait_for "shows 'Vevőkód ........    777'" || fail "the correction form did not open"
# The date of the first order, typed as 20240229, shows as a date.
shows 'Első rendelés ..2024.02.29' || fail "the first order's date does not show as a date"
send Down Down Down; sleep 0.3
send -l "Sümeg"; send Enter; sleep 0.3; send F10
wait_for "shows '8230 SÜMEG'" || fail "the corrected city is not listed"
checks "$WORK/adat" correct

# The filter: only the customers of Sümeg.
send F7
wait_for "shows 'Szürö'" || fail "the filter form did not open"
send Down Down Down; sleep 0.3; send -l "sümeg"; send Enter; sleep 0.3; send F10
wait_for "shows '!'" || fail "the list does not say a filter is on"
sleep 0.5
screen | sed -n 4,23p | grep -F '│0' | grep -vF 'SÜMEG' && fail "the filter let another city through"
shows '0000777 ÁRVÍZTŰRŐ' || fail "the filtered list lost the customer"

# Delete it (the last row of the filtered list, in the order of names).
send End; sleep 0.3
send t
wait_for "shows 'Biztosan'" || fail "the deletion was not asked"
send i
wait_for "! shows '0000777'" || fail "the customer is still listed"
checks "$WORK/adat" delete
send Escape
wait_for "shows 'Főmenü'" || fail "Esc did not lead back to the menu"

# A setting: the list in the order of names, kept over a restart.
send b
wait_for "shows 'Beállítások'" || fail "the settings form did not open"
send Down; sleep 0.3; send Space; sleep 0.3; send F10
wait_for "shows 'Főmenü'" || fail "the settings form did not close"
grep -qa "rendnev=1" "$WORK/prg/prog.res" || fail "the setting was not saved: $(cat "$WORK/prg/prog.res")"
send v
wait_for "test -s $WORK/rc" || fail "Vége did not end the program"
start
send k
wait_for "shows 'VEVO.DAT'" || fail "the list did not open after the restart"
first=$(python3 - "$WORK/adat/VEVO.DAT" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
names = sorted(d[i:i + 170][7:37] for i in range(170, len(d), 170) if d[i + 4] != 0)
print(names[0].decode('cp852').strip())
PY
)
wait_for "row 4 | grep -qF '$first'" || fail "the list does not start with '$first' in the order of names"
send Escape
wait_for "shows 'Főmenü'" || fail "Esc did not lead back to the menu"

# Back up to a folder chosen in the browser: it starts in the work folder
# (the settings' backup folder), the user steps down to [MENT] and takes it.
send a
wait_for "shows '[MENT]'" || fail "the folder browser did not open in the backup folder"
send Down Down; sleep 0.3; send F10
wait_for "shows 'Menti a vevők állományait ide?'" || fail "the backup was not asked"
send i
wait_for "shows 'Mentés kész: 5 állomány'" 20 || fail "the backup did not report its copies"
send Enter
wait_for "shows 'Főmenü'" || fail "the backup's notice did not close"
checks "$WORK/ment" backup
cmp -s "$WORK/adat/VEVO.DAT" "$WORK/ment/VEVO.DAT" || fail "the backup's data file differs"

# Rebuild the indexes.
send i
wait_for "shows 'Újraépíti'" || fail "the rebuild was not asked"
send Enter
wait_for "shows 'Az indexek újraépítve és ellenőrizve.'" 20 || fail "the rebuild did not report its check"
send Enter
checks "$WORK/adat" rebuild
# A new password: the old one first, then the new one twice.
send j
wait_for "shows 'Jelszó'" || fail "the old password was not asked"
send -l "titok"; send Enter
wait_for "shows 'Uj jelszó'" || fail "the new password was not asked"
send -l "Új2"; send Enter
wait_for "shows 'Írja be még egyszer'" || fail "the new password was not asked again"
send -l "új2"; send Enter
wait_for "shows 'Az új jelszó érvényes.'" || fail "the new password was not taken"
send Enter
grep -qa "jelszo=" "$WORK/prg/prog.res" && ! grep -qa "jelszo=Titok" "$WORK/prg/prog.res" || fail "the new password was not saved"
send v
wait_for "test -s $WORK/rc" || fail "Vége did not end the program"
grep -q "rc=0" "$WORK/rc" || fail "exit: $(cat "$WORK/rc")"
echo "vevok walk: ok"
