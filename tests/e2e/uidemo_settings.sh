#!/usr/bin/env bash
# uidemo's settings form (main menu, T) in a real terminal (tmux, 80 x 25):
# changed by keys (space on a check box, a radio button, a date and an amount
# typed, a colour chosen from the drop-down list) and by mouse (two check
# boxes ticked, the Mentés button), saved with F10; after the program is
# started again the form shows the same values; a change of the file from
# outside shows at the next opening; Esc in a field gives the field back and a
# second Esc leaves without writing.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
SOCK=vus$$
LOG=$WORK/log
trap 'tmux -L $SOCK kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT

source "$HERE/lib/tmux.sh"
# The settings file lives beside the program: a copy of it in the work folder.
cp "$BIN/uidemo" "$WORK/uidemo"
SETTINGS=$WORK/user.res

forms() { if [ -f "$LOG" ]; then grep -c '^form' "$LOG" || true; else echo 0; fi; }
click_on() {  # click_on TEXT: a click on the second character of the text
  local c r
  read -r c r < <(find_text "$1")
  [ -n "${r:-}" ] || fail "'$1' is not on the screen"
  click $((c + 1)) "$r"
}
start() {
  fresh_session "cd $WORK && export TERM=xterm-256color && ./uidemo --log $LOG; echo \$? > $WORK/rc; sleep 600"
  wait_for "shows 'Második ablak'" || fail "uidemo did not start"
}
# Opens the form from the main menu (m), which stays open behind it.
open_form() {
  if ! shows 'Főmenü'; then
    send m
    wait_for "shows 'Főmenü'" || fail "the main menu did not open"
  fi
  send t
  wait_for "shows 'Mentés' && shows 'Kezdő dátum'" || fail "the settings form did not open"
  sleep 0.2
}
# close KEY...: the keys that end the form; waits for its line in the log.
close() {
  local n
  n=$(forms)
  send "$@"
  wait_for "[ \$(forms) -gt $n ]" || fail "the form did not end after: $*"
  wait_for "! shows 'Kezdő dátum'" || fail "the form did not close"
}
stop() {
  send Escape
  wait_for "! shows 'Főmenü'" || fail "the main menu did not close"
  send q
  wait_for "[ -s $WORK/rc ]" || fail "q did not end the program"
  [ "$(cat $WORK/rc)" = 0 ] || fail "exit code $(cat $WORK/rc)"
}

# --- First run: change everything, save with F10 ----------------------------
start
open_form
shows '[X] Hangjelzés' || fail "the box does not start ticked"
shows '(X) Képernyő' || fail "the radio group does not start on Képernyő"
shows '2026.01.01' || fail "no starting date"
shows '1.000,00' || fail "no starting amount"

send Space                # Hangjelzés off
send Tab                  # the check boxes are one stop: on to the radio group
send Down Space           # Nyomtató
send Tab                  # the date
send 20261208 Enter       # typed over, then on to the amount
send 1234,56 Enter        # on to the colour
sleep 0.2
send Down                 # opens the list
wait_for "shows 'Szürke'" || fail "Down did not open the drop-down list"
send Down Enter           # Zöld
wait_for "! shows 'Szürke'" || fail "the list did not close"
click_on 'Villogó kurzor'
click_on 'Hitelkeret kerek'
wait_for "shows '[X] Villogó kurzor' && shows '[X] Hitelkeret kerek'" ||
  fail "the clicks did not tick the boxes"
close F10
grep -q '^form 196 ' "$LOG" || fail "F10 did not end the form with F10"
wait_for "shows 'beállítások mentve'" || fail "no note of the saving"
for line in hang=0 eger=1 kurzor=1 kepernyo=0 nyomtato=1 fajl=0 datum=20261208 \
            keret=1235.00 szin=2 kerekit=1; do
  grep -q "^$line"$'\r'"\$" "$SETTINGS" || fail "the settings file lacks $line: $(cat -v "$SETTINGS")"
done
stop

# --- Second run: the same values; a click on Egér and on Mentés -------------------
start
open_form
shows '[ ] Hangjelzés' || fail "Hangjelzés came back ticked"
shows '[X] Villogó kurzor' || fail "Villogó kurzor came back unticked"
shows '(X) Nyomtató' || fail "the radio button came back changed"
shows '( ) Képernyő' || fail "Képernyő came back selected"
shows '2026.12.08' || fail "the date did not come back"
shows '1.235,00' || fail "the rounded amount did not come back"
shows 'Zöld' || fail "the colour did not come back"
shows '[X] Hitelkeret kerek' || fail "the rounding box came back unticked"
click_on 'Egér'
wait_for "shows '[ ] Egér'" || fail "a click did not untick Egér"
n=$(forms)
click_on 'Mentés'
wait_for "[ \$(forms) -gt $n ]" || fail "a click on Mentés did not end the form"
grep -q $'^eger=0\r$' "$SETTINGS" || fail "Egér was not saved by the button"

# --- The file changed from outside while the program runs: the next opening
# shows it (the form reads its values at every run) ---------------------------------
sed -i 's/^szin=.*/szin=4\r/; s/^datum=.*/datum=20270315\r/' "$SETTINGS"
open_form
shows 'Szürke' || fail "the colour changed in the file is not shown"
shows '2027.03.15' || fail "the date changed in the file is not shown"
close Escape

# --- Esc in a field gives the field back; a second Esc leaves without writing -------
before=$(md5sum < "$SETTINGS")
open_form
send Space                # a change that must not be saved
send Tab Tab 1999         # editing the date
wait_for "shows '1999.  .'" || fail "typing did not edit the date"
send Escape
wait_for "shows '2027.03.15'" || fail "Esc did not give the date back"
shows 'Kezdő dátum' || fail "Esc in a field left the form"
send Escape
wait_for "! shows 'Kezdő dátum'" || fail "the second Esc did not leave the form"
wait_for "shows 'beállítások elvetve'" || fail "no note of the leaving"
[ "$(md5sum < "$SETTINGS")" = "$before" ] || fail "Esc wrote the settings file"
stop
echo "uidemo settings e2e: ok"
