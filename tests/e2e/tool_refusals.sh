#!/usr/bin/env bash
# The command-line tools given what is not their file: a folder, a FIFO, a
# device, a missing file, the same file as input and output, a cut or foreign
# file. Each answers with one line on standard error saying what is wrong and
# exit 1, at once (a FIFO never makes a tool wait), writes nothing, and leaves
# the files it was given as they were.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export LC_ALL=C.UTF-8

fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir folder
mkfifo fifo
printf 'line one\nline two\n' > text.txt
cp text.txt text.copy
"$BIN/tr4" encode text.txt good.tr4 </dev/null || fail "encode of a plain text failed"

# refuses TEXT COMMAND...: exit 1 within 5 seconds, one line on standard
# error holding TEXT, nothing on standard output.
refuses() {
  local text=$1; shift
  local rc=0
  timeout 5 "$@" </dev/null >out.txt 2>err.txt || rc=$?
  [ $rc -ne 124 ] || fail "$*: did not return"
  [ $rc -eq 1 ] || fail "$*: exit $rc, wanted 1: $(cat err.txt)"
  [ "$(wc -l < err.txt)" -eq 1 ] || fail "$*: not one line: $(cat err.txt)"
  grep -qF -- "$text" err.txt || fail "$*: no '$text': $(cat err.txt)"
  [ ! -s out.txt ] || fail "$*: wrote to standard output: $(cat out.txt)"
}

refuses "folder: is a folder" "$BIN/tr4" decode folder
refuses "folder: is a folder" "$BIN/tr4" encode folder x.tr4
refuses "fifo: is not a regular file" "$BIN/tr4" decode fifo
refuses "fifo: is not a regular file" "$BIN/tr4" encode fifo x.tr4
refuses "fifo: is not a regular file" "$BIN/tr4" encode text.txt fifo
refuses "/dev/null: is not a regular file" "$BIN/tr4" decode /dev/null
refuses "folder: is a folder" "$BIN/tr4" encode text.txt folder
refuses "nothing.tr4: no such file" "$BIN/tr4" decode nothing.tr4
refuses "is the input file itself" "$BIN/tr4" encode text.txt text.txt
refuses "is the input file itself" "$BIN/tr4" encode text.txt ./text.txt
[ ! -e x.tr4 ] || fail "a refused encode left x.tr4"
cmp -s text.txt text.copy || fail "the source of a refused encode changed"

# tr4 show: a parameter file cut inside a line, a section that is not there,
# a section left out of the open string: each its own reason.
SRC=${SRC:-$HERE/../..}
cp "$SRC/apps/vevok/VEVO.pr4" vevo.pr4
"$BIN/tr4" encode vevo.pr4 vevo.tr4 </dev/null || fail "encode of VEVO.pr4"
"$BIN/tr4" show "vevo/VEVO VEVO" </dev/null >/dev/null || fail "show of the sound section"
head -c $(( $(stat -c %s vevo.tr4) - 7 )) vevo.tr4 > cut.tr4
refuses "cut.tr4: the file ends inside line" "$BIN/tr4" show "cut/VEVO VEVO"
refuses "vevo.tr4 has no section NINCS" "$BIN/tr4" show "vevo/NINCS VEVO"
refuses "no section named, and the lines of vevo.tr4 before its first section (VEVO) hold no field" "$BIN/tr4" show "vevo VEVO"
refuses "nincs.tr4: no such parameter file" "$BIN/tr4" show "nincs/VEVO VEVO"
# A rebuild whose open string leaves out indexes of the section's keys.
refuses "the section has 3 keys" "$BIN/tr4" rebuild "vevo/VEVO VEVO"

# The full-screen programs without any terminal (no controlling terminal,
# standard streams not a terminal): their name and what they need.
for p in vevok vfris; do
  refuses "$p: needs a terminal (80 x 25)" setsid -w "$BIN/$p"
  [ "$(cat err.txt)" = "$p: needs a terminal (80 x 25)" ] || fail "$p without a terminal: $(cat err.txt)"
done

# isam info: a missing file and a folder in the tool's own words; a text file
# whose size happens to be whole records, and a data file cut in half, whose
# headers do not fit them.
refuses "nothing.dat: no such file" "$BIN/isam" info nothing.dat 40
refuses "folder: is a folder, not a file" "$BIN/isam" info folder 40
for _ in $(seq 1 10); do printf 'This is a text file, not a data file.  \n'; done > text.dat
[ $(( $(stat -c %s text.dat) % 40 )) -eq 0 ] || fail "the text fixture is not whole records"
refuses "the header does not fit the file" "$BIN/isam" info text.dat 40
seq -w 1 3000 | "$BIN/isam" load cut.dat 20 cut.idx 4 1 4 >/dev/null || fail "load"
"$BIN/isam" info cut.dat 20 </dev/null | grep -qx "SlotCount: 3001" || fail "info of the sound file"
head -c $(( 1500 * 20 )) cut.dat > half.dat
refuses "SlotCount 3001 but the file holds 1500 slots" "$BIN/isam" info half.dat 20
echo "tool refusals ok"
