#!/usr/bin/env bash
# uidemo's key bar, menus and lists in a real terminal (tmux, 80 x 25): a
# click on a key bar item runs its action or gives its key; the main menu
# and the menus it opens are chosen by hot letter, by arrows and Enter and by
# a mouse click; the word list is paged and clicked; the browse list is paged
# to its end and back and searched by typing; the one-line menu, the row
# question and the key legend answer keys and clicks; after every closed
# menu or list the screen is the one before it.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
SOCK=vtk$$
LOG=$WORK/log
trap 'tmux -L $SOCK kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT

source "$HERE/lib/tmux.sh"
# The screen without its result and counter rows (21, 22), which the screens
# write their results to.
board() { screen | sed '21,22d'; }
last_log() { tail -1 "$LOG" 2>/dev/null; }
# expect_log LINE: waits until the log's last line is LINE.
expect_log() { wait_for "[ \"\$(last_log)\" = '$1' ]" || fail "log: expected '$1', got '$(last_log)'"; }
# click_text TEXT [DX]: a click on the first occurrence of TEXT (DX columns in).
click_text() {
  local c r
  read -r c r < <(find_text "$1") || fail "'$1' is not on the screen"
  click $((c + ${2:-0})) "$r"
}
# main_menu: opens the main menu from the desktop.
main_menu() {
  send m
  wait_for "shows 'Főmenü'" || fail "the main menu did not open"
}

fresh_session "export TERM=xterm-256color; stty -g > $WORK/before; $BIN/uidemo --log $LOG --entries 2000; echo \$? > $WORK/rc; stty -g > $WORK/after; sleep 600"
wait_for "shows 'Második ablak'" || fail "uidemo did not start"
wait_for "row 25 | grep -q 'F3 Számláló'" || fail "no key bar on row 25"

# --- Key bar: a click on an item runs its action; F3 does the same; a click
# on "P Kérdés" gives P, which opens the prompt.
click_text 'F3 Számláló' 2
expect_log 'counter 1'
shows 'Számláló: 1' || fail "the counter is not shown after the click"
send F3
expect_log 'counter 2'
click_text 'P Kérdés' 1
wait_for "shows 'Menti a'" || fail "a click on P Kérdés did not open the prompt"
send Escape
expect_log 'answer 0'
wait_for "! shows 'Menti a'" || fail "the prompt did not close"
desktop=$(board)

# --- Main menu and a vertical menu: hot letter, arrows and Enter, click.
main_menu
menu=$(board)
send f
wait_for "shows 'Műveletek'" || fail "f did not open the vertical menu"
send n                                     # Nyomtatás by its hot letter
expect_log 'vmenu 110 4'
wait_for "! shows 'Műveletek'" || fail "the vertical menu did not close"
[ "$(board)" = "$menu" ] || fail "the screen after the vertical menu differs"
send f
wait_for "shows 'Műveletek'"
send Up Up Enter                           # from Nyomtatás to Módosítás
expect_log 'vmenu 77 2'
send f
wait_for "shows 'Műveletek'"
click_text 'Törlés' 1
expect_log 'vmenu 84 3'
send f
wait_for "shows 'Műveletek'"
send Escape
expect_log 'vmenu esc 3'
[ "$(board)" = "$menu" ] || fail "the screen after the vertical menu's Esc differs"

# The horizontal menu on row 2: Right and Enter, then a hot letter.
send v
wait_for "row 2 | grep -q 'Szerkesztés'" || fail "v did not open the horizontal menu"
send Right Enter
expect_log 'hmenu 83 2'
send v
wait_for "row 2 | grep -q 'Szerkesztés'"
send ú
expect_log 'hmenu 163 4'
[ "$(board)" = "$menu" ] || fail "the screen after the horizontal menu differs"

# --- The word list: chosen by arrows from the main menu; End, a click.
send Escape
wait_for "! shows 'Főmenü'"
main_menu
send Down Down Enter
wait_for "shows 'Szavak'" || fail "the word list did not open"
send End Enter
expect_log 'pick 300'
wait_for "! shows 'Szavak'"
[ "$(board)" = "$menu" ] || fail "the screen after the word list differs"
send s
wait_for "shows 'Szavak'"
send Home
sleep 0.2
click_text 'ajtó' 1                        # the second word of the list
expect_log 'pick 2'

# --- The browse list over 2000 entries (18 lines a page): to the end with
# PgDn and back with PgUp; a search by typing.
send b
wait_for "shows 'Tételek'" || fail "b did not open the browse list"
wait_for "row 3 | grep -q '000001'" || fail "the list does not start with entry 1"
send -N 120 PgDn
wait_for "shows '002000'" 10 || fail "PgDn did not reach the last entry"
atEnd=$(screen)
send PgDn Down
sleep 0.3
[ "$(screen)" = "$atEnd" ] || fail "PgDn and Down past the end changed the page"
send -N 120 PgUp
wait_for "row 3 | grep -q '000001'" 10 || fail "PgUp did not come back to entry 1"
send z s
wait_for "row 21 | grep -q '═zs═'" || fail "the typed text is not on the bottom border"
wait_for "row 3 | grep -q '║zs'" || fail "typing zs did not find an entry"
send Enter
wait_for "last_log | grep -q '^browse '" || fail "no browse result"
key=$(last_log | cut -d' ' -f2)
shows "böngészés: zs" || fail "entry $key is not a zs word"
[ "$(board)" = "$menu" ] || fail "the screen after the browse list differs"

# --- The one-line menu: a hot letter, then a click.
send e
wait_for "shows 'Rögzítés'" || fail "e did not open the one-line menu"
send t
expect_log 'line 84 3'
[ "$(board)" = "$menu" ] || fail "the screen after the one-line menu differs"
send e
wait_for "shows 'Rögzítés'"
click_text 'Módosítás' 1
expect_log 'line 77 2'

# --- The row question: other keys beep, n answers 2.
send k
wait_for "shows 'Biztosan törli?'" || fail "k did not ask"
send x n
expect_log 'ask 2'
[ "$(board)" = "$menu" ] || fail "the screen after the question differs"

# --- The key legend: a click on F10 gives 196, Del 211, Esc ends.
send j
wait_for "shows 'F10-tárol'" || fail "j did not show the legend"
click_text 'F10-tárol' 1
expect_log 'legend 196'
click_text 'Keresés' 2
expect_log 'legend 75'
send Delete
expect_log 'legend 211'
send Escape
expect_log 'legend end'
[ "$(board)" = "$menu" ] || fail "the screen after the legend differs"

# The main bar works again after the screens that showed bars of their own.
send F3
expect_log 'counter 3'
send Escape
wait_for "! shows 'Főmenü'"
[ "$(board)" = "$desktop" ] || fail "the desktop after the main menu differs"

click_text 'Q Vége' 1
wait_for "[ -s $WORK/rc ]" || fail "a click on Q Vége did not end the program"
[ "$(cat $WORK/rc)" = 0 ] || fail "exit code $(cat $WORK/rc)"
wait_for "[ -s $WORK/after ]" || fail "no stty after"
cmp -s "$WORK/before" "$WORK/after" || fail "terminal mode not restored"
echo "uidemo toolkit e2e: ok"
