#!/usr/bin/env bash
# uidemo's field editor form (main menu, M) in a real terminal (tmux, 80 x 25):
# a long accented text typed into a box narrower than it (the box scrolls and
# shows its marker), a date through its picture, an amount typed as on a
# calculator; the text copied with Ctrl+C reaches the terminal's clipboard by
# OSC 52 (tmux with set-clipboard on keeps it as a buffer) and is pasted with
# Ctrl+V into the note; F10 asks for the password, whose characters never show
# on the screen or in the log; a wrong password gets "Hibás jelszó!". A second
# run in a desktop session (an Xvfb server of its own) copies through xclip
# and pastes what another program put on the clipboard.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
SOCK=vue$$
LOG=$WORK/log
XVFB=
trap 'tmux -L $SOCK kill-server 2>/dev/null || true; [ -n "$XVFB" ] && kill $XVFB 2>/dev/null; rm -rf "$WORK"' EXIT

source "$HERE/lib/tmux.sh"

edits() { if [ -f "$LOG" ]; then grep -c '^edit' "$LOG" || true; else echo 0; fi; }
# The screens seen so far, every one of them, for the password checks.
SEEN=$WORK/seen
look() { screen >> "$SEEN"; }
# Opens the form from the main menu (m), which stays open behind it.
open_form() {
  if ! shows 'Főmenü'; then
    send m
    wait_for "shows 'Főmenü'" || fail "the main menu did not open"
  fi
  send M
  wait_for "shows 'Mezőszerkesztő' && shows 'Megjegyzés:'" || fail "the editor form did not open"
}
start() {  # start ENVIRONMENT...: uidemo in a fresh session, the form open
  fresh_session "cd $WORK && env $* TERM=xterm-256color $BIN/uidemo --log $LOG; sleep 600"
  tmux -L "$SOCK" set -s set-clipboard on
  wait_for "shows 'Második ablak'" || fail "uidemo did not start"
  open_form
}
field_row() { row "$1"; }  # a row of the form

# --- The terminal's clipboard (no desktop session) ---------------------------
start -u DISPLAY -u WAYLAND_DISPLAY
row 7 | grep -qF 'Dátum:       2026.01.01' || fail "the date field does not show its picture"

send -l 'árvíztűrő tükörfúrógép'
# 22 characters in a box of 20: the window moved by two, the left marker shows.
wait_for "field_row 6 | grep -qF '◄VÍZTŰRŐ TÜKÖRFÚRÓGÉP'" || fail "the long text did not scroll"
send C-c
wait_for "shows 'Vágólap tartalma:'" || fail "no notice after the copy"
shows 'ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP' || fail "the notice does not show the copied text"
wait_for "[ \"\$(tmux -L $SOCK show-buffer 2>/dev/null)\" = 'ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP' ]" \
  || fail "the terminal's clipboard holds '$(tmux -L $SOCK show-buffer 2>&1)'"
send Enter
wait_for "! shows 'Vágólap tartalma:'" || fail "the notice did not close"

send Enter  # to the date: the first digit replaces it, the dots are skipped
send -l 20260131
wait_for "field_row 7 | grep -qF '2026.01.31'" || fail "the date was not taken"
send Tab
send -l '1234,5'
wait_for "field_row 8 | grep -qF '1.234,50'" || fail "the amount was not taken"
send Down
send C-v
wait_for "field_row 9 | grep -qF 'ÁRVÍZTŰRŐ TÜKÖRFÚRÓG'" || fail "the paste did not fill the note"
row 6 | grep -qF 'ÁRVÍZTŰRŐ TÜKÖRFÚRÓG' || fail "the name does not show its first 20 characters"

# The password: typed slowly, every screen kept.
send F10
wait_for "shows 'Jelszó :'" || fail "no password prompt after F10"
look
for ch in t i t o k; do
  send "$ch"
  sleep 0.15
  look
done
wait_for "shows 'Jelszó : .....'" || fail "the mask does not show five dots"
look
send Enter
wait_for "[ \$(edits) -ge 1 ]" || fail "the form did not end"
look
grep -q 'edit 196 nev=ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP datum=20260131 osszeg=00123450 megj=ÁRVÍZTŰRŐ TÜKÖRFÚRÓG jelszo=1' "$LOG" \
  || fail "the log line is not the expected one"
shows 'jelszó: 1' || fail "the result row does not tell the password was right"

# A wrong password: the message, and the answer 0.
open_form
send F10
wait_for "shows 'Jelszó :'" || fail "no password prompt"
send -l 'rossz'
look
send Enter
wait_for "shows 'Hibás jelszó!'" || fail "no message for a wrong password"
look
send Enter
wait_for "[ \$(edits) -ge 2 ]" || fail "the form did not end after the wrong password"
tail -1 "$LOG" | grep -q 'jelszo=0$' || fail "a wrong password was not refused"
look
for secret in titok TITOK Titok rossz ROSSZ; do
  if grep -qF "$secret" "$SEEN"; then fail "the password '$secret' showed on the screen"; fi
  if grep -qF "$secret" "$LOG"; then fail "the password '$secret' is in the log"; fi
done

# Esc leaves the form without the prompt.
open_form
send Escape
wait_for "[ \$(edits) -ge 3 ]" || fail "Esc did not end the form"
tail -1 "$LOG" | grep -q '^edit 27 .*jelszo=-$' || fail "Esc asked for the password"

# --- A desktop session: xclip on a private X server ------------------------
if command -v Xvfb >/dev/null && command -v xclip >/dev/null; then
  exec 5> "$WORK/display"
  Xvfb -displayfd 5 -nolisten tcp >/dev/null 2>&1 &
  XVFB=$!
  exec 5>&-
  wait_for "[ -s $WORK/display ]" || fail "Xvfb did not start"
  export DISPLAY=:$(cat "$WORK/display")
  start -u WAYLAND_DISPLAY DISPLAY=$DISPLAY
  send -l 'őszibarack'
  send C-c
  wait_for "shows 'Vágólap tartalma:'" || fail "no notice after the copy to X"
  [ "$(xclip -selection clipboard -out)" = 'ŐSZIBARACK' ] || fail "xclip reads '$(xclip -selection clipboard -out)'"
  send Enter
  printf 'körte' | xclip -selection clipboard -in >/dev/null 2>&1
  send Up  # to the note
  wait_for "! shows 'Vágólap tartalma:'" || fail "the notice did not close"
  send C-v
  wait_for "field_row 9 | grep -qF 'KÖRTE'" || fail "the text from X was not pasted"
  send Escape
  wait_for "[ \$(edits) -ge 4 ]" || fail "Esc did not end the form"
  tail -1 "$LOG" | grep -q 'nev=ŐSZIBARACK .*megj=KÖRTE jelszo=-$' || fail "the X session's values are not in the log"
else
  echo "Xvfb or xclip missing: the desktop session part is skipped"
fi
echo "uidemo_edit: all checks passed"
