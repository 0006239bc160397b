#!/usr/bin/env bash
# The example program outside the tree, built the way a developer of another
# program of the suite builds one: the framework is installed from this build
# into a staging folder, examples/termek is configured with nothing but that
# folder's CMake package and built, and then run in a real terminal (tmux,
# 80 x 25): sample products, the list, one correction (a unit picked from
# the list the program adds, a date typed into a date picture), the end.
# The corrected record is in the file and the indexes pass `isam check`.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
SRC=${SRC:-$HERE/../..}
BIN=${BIN:-$SRC/build/bin}
BUILD=$(cd "$BIN/.." && pwd)
WORK=$(mktemp -d)
SOCK=tms$$
trap 'tmux -L $SOCK kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
source "$HERE/lib/tmux.sh"

stage=$WORK/stage
cmake --install "$BUILD" --prefix "$stage" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; fail "install into the staging folder"; }
for f in lib/cmake/Vantor/VantorConfig.cmake lib/pkgconfig/vantor.pc lib/libvantor_updater.a \
         include/vantor/maint/maint_screen.h bin/tr4; do
  [ -e "$stage/$f" ] || fail "the staging install lacks $f"
done
# Private headers stay in the tree; every header installed finds the headers
# it includes among the installed ones.
[ ! -e "$stage/include/vantor/engine/le32.h" ] || fail "a private header was installed"
for h in "$stage"/include/vantor/*/*.h; do
  for inc in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$h"); do
    [ -e "$stage/include/vantor/$inc" ] || fail "$h includes $inc, which is not installed"
  done
done

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -G Ninja -S "$SRC/examples/termek" -B "$WORK/termek" -DCMAKE_PREFIX_PATH="$stage" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "${launcher[@]}" >"$WORK/configure.log" 2>&1 ||
  { cat "$WORK/configure.log"; fail "configure termek"; }
grep -qx "Vantor_DIR:PATH=$stage/lib/cmake/Vantor" "$WORK/termek/CMakeCache.txt" ||
  fail "termek found another Vantor package: $(grep Vantor_DIR "$WORK/termek/CMakeCache.txt")"
cmake --build "$WORK/termek" >"$WORK/build.log" 2>&1 || { cat "$WORK/build.log"; fail "build termek"; }
[ -f "$WORK/termek/TERMEK.tr4" ] || fail "TERMEK.tr4 was not encoded"

mkdir "$WORK/adat"
fresh_session "export TERM=xterm-256color; $WORK/termek/termek $WORK/adat; echo \"rc=\$?\" > $WORK/rc; sleep 600"
wait_for "shows 'Főmenü'" || fail "termek's main menu did not come"
title() { tmux -L "$SOCK" display-message -p -t t '#{pane_title}'; }
[ "$(title)" = "Termék-nyilvántartás" ] || fail "the window's title while termek runs: '$(title)'"
send m
wait_for "shows '8 mintatermék tárolva.'" || fail "the sample products were not stored"
send Enter; sleep 0.3
send k
wait_for "shows 'TERMEK.DAT'" || fail "the list did not open"
wait_for "shows '1003-000100 FESTÉK, FEHÉR            l     3.490,00 27       4,000- 2026.09.30'" ||
  fail "the product with a negative stock is not listed"

# Correct it: down to its row, the form, two fields on to the unit, the unit
# list (it opens on the unit in the field, "l"), two up to "kg", then on to
# the date of the stock-taking.
send Down Down Down Enter
wait_for "shows 'F10-tárolás'" || fail "the correction form did not open"
send Enter; sleep 0.2; send Enter; sleep 0.2
send Enter
wait_for "shows '║m3   ║'" || fail "the unit list did not open"
send Up Up; sleep 0.2; send Enter; sleep 0.3
for _ in 1 2 3; do send Enter; sleep 0.2; done
send -l 20261213; sleep 0.2
send F10
wait_for "shows '1003-000100 FESTÉK, FEHÉR            kg    3.490,00 27       4,000- 2026.12.13'" ||
  fail "the corrected product is not listed with its new unit and date"
send Escape; sleep 0.3
send v
wait_for "[ -f $WORK/rc ]" || fail "termek did not end"
[ "$(cat "$WORK/rc")" = rc=0 ] || fail "termek ended with $(cat "$WORK/rc")"
[ "$(title)" != "Termék-nyilvántartás" ] || fail "the window kept termek's title after its end"

# The record on the disk, and the indexes of both keys sound.
LC_ALL=C grep -qa 'FEST.K, FEH.R *kg' "$WORK/adat/TERMEK.DAT" || fail "the correction is not in TERMEK.DAT"
"$BIN/isam" check "$WORK/adat/TERMEK.IDX" 10 --data "$WORK/adat/TERMEK.DAT" 130 >"$WORK/c1" 2>&1 ||
  fail "index 1: $(cat "$WORK/c1")"
"$BIN/isam" check "$WORK/adat/TERMEKNEV.idx" 30 --dup --data "$WORK/adat/TERMEK.DAT" 130 >"$WORK/c2" 2>&1 ||
  fail "index 2: $(cat "$WORK/c2")"
echo "termek ok"
