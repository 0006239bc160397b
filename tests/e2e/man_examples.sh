#!/usr/bin/env bash
# The examples of the tools' manual pages, run exactly as printed: each
# command line of an EXAMPLES block of tr4(1) runs in a folder holding what
# the example speaks of (vevo.pr4, the customer file VEVO with its indexes,
# which is also the examples' data folder /srv/konyv), and must succeed. After the rebuild every index of the customer file
# passes `isam check --data`.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
SRC=${SRC:-$HERE/../..}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export LC_ALL=C.UTF-8

fail() { echo "FAIL: $*" >&2; exit 1; }

# The command lines of the EXAMPLES section, as the reader sees them. The
# one change: the examples' data folder /srv/konyv is the test's own.
examples() {
  sed -n '/^\.SH EXAMPLES/,/^\.SH/p' "$1" | sed -n '/^\.EX/,/^\.EE/p' | grep -v '^\.E[XE]' |
    sed -e 's/\\(dq/"/g' -e 's/\\-/-/g' -e 's/\\e/\\/g' -e "s|/srv/konyv|$WORK/adat|g"
}

# The customer file of 200 sample customers, made by vevok beside its
# parameter file; the readable parameter file under the name the examples use.
mkdir -p "$WORK/prg"
cp "$BIN/vevok" "$BIN/VEVO.tr4" "$BIN/VEVO.pr4" "$WORK/prg/"
"$WORK/prg/vevok" --sample 200 "$WORK/adat" >/dev/null 2>&1 || fail "vevok --sample"
cp "$SRC/apps/vevok/VEVO.pr4" "$WORK/adat/vevo.pr4"
# What the crash left: indexes that lost their last pages.
for idx in VEVO.IDX VEVONEV.idx VEVOVAR.idx; do : > "$WORK/adat/$idx"; done

cd "$WORK/adat"
PATH=$BIN:$PATH
lines=$(examples "$SRC/docs/man/tr4.1")
[ -n "$lines" ] || fail "tr4.1 shows no example"
while IFS= read -r line; do
  [ -n "$line" ] || continue
  rc=0
  bash -o pipefail -c "$line" </dev/null >out.txt 2>err.txt || rc=$?
  [ $rc -eq 0 ] || fail "'$line': exit $rc: $(cat err.txt) $(head -5 out.txt)"
  # Counts and progress may go to standard error; a message box may not.
  ! grep -q 'tr4: message:' err.txt || fail "'$line' showed a message: $(cat err.txt)"
done <<< "$lines"

grep -q 'tr4 rebuild' <<< "$lines" || fail "the examples no longer rebuild"
isam check VEVO.IDX 7 --data VEVO.DAT 170 >/dev/null || fail "index 1 after the example's rebuild"
isam check VEVONEV.idx 30 --dup --data VEVO.DAT 170 >/dev/null || fail "index 2 after the example's rebuild"
isam check VEVOVAR.idx 50 --dup --data VEVO.DAT 170 >/dev/null || fail "index 3 after the example's rebuild"
echo "manual examples ok: $(wc -l <<< "$lines") command lines"
