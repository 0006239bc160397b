#!/usr/bin/env bash
# isam locktest as two processes over one folder: both parties pass every
# property and exit 0, the scratch files are gone afterwards; a party left
# alone exits 1; a folder whose mount keeps locks local is warned about.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir "$WORK/share"

"$BIN/isam" locktest "$WORK/share" 20 > "$WORK/first.txt" 2>&1 &
FIRST=$!
"$BIN/isam" locktest "$WORK/share" 20 > "$WORK/second.txt" 2>&1 || fail "second party: $(cat "$WORK/second.txt")"
wait $FIRST || fail "first party: $(cat "$WORK/first.txt")"
# Whichever came first waits for the other; the second checks the release.
for f in first second; do
  for p in "lock seen" "write refused" "share mode"; do
    grep -qE "^$p +pass$" "$WORK/$f.txt" || fail "$f party, $p: $(cat "$WORK/$f.txt")"
  done
done
[ "$(cat "$WORK/first.txt" "$WORK/second.txt" | grep -cE '^lock released +pass$')" = 1 ] ||
  fail "the release was not checked: $(cat "$WORK/first.txt" "$WORK/second.txt")"
grep -q FAIL "$WORK/first.txt" "$WORK/second.txt" && fail "a property failed"
[ -z "$(ls -A "$WORK/share")" ] || fail "scratch files left: $(ls "$WORK/share")"

# Alone: no second party within the time.
if "$BIN/isam" locktest "$WORK/share" 1 > "$WORK/alone.txt" 2>&1; then fail "a lone party passed"; fi
grep -qF "no second party came within 1 seconds" "$WORK/alone.txt" || fail "alone: $(cat "$WORK/alone.txt")"

# A stand-in mount table: the folder on NFS mounted with nolock.
printf '21 1 8:1 / / rw - ext4 /dev/sda1 rw\n30 21 0:40 / %s rw - nfs srv:/k rw,vers=3,nolock\n' \
  "$WORK/share" > "$WORK/mountinfo"
DRIVES_MOUNTINFO="$WORK/mountinfo" "$BIN/isam" locktest "$WORK/share" 1 > "$WORK/nfs.txt" 2>&1 || true
grep -qF "mounted with \"nolock\": locks stay on this machine" "$WORK/nfs.txt" || fail "no mount warning: $(cat "$WORK/nfs.txt")"
echo "isam locktest: ok"
