#!/usr/bin/env bash
# isam from end to end: records loaded with their keys, the index checked
# against the data file, then damaged (deleted, cut short, garbage written
# into it) and rebuilt with `isam rebuild`; every rebuilt index passes the full
# check and lists exactly the keys of the live records.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
fail() { echo "FAIL: $*" >&2; exit 1; }

for i in $(seq 1 400); do printf 'K%05d Kovács Árpád %d\n' $(( (i * 7919) % 100000 )) "$i"; done > in.txt
printf 'K%05d a duplicate\n' $(( (5 * 7919) % 100000 )) >> in.txt

out=$("$BIN/isam" load VEVO.dat 40 VEVO.idx 6 1 6 < in.txt) || fail "load: $out"
[ "$out" = "400 records added, 1 keys refused" ] || fail "load said: $out"
"$BIN/isam" check VEVO.idx 6 --data VEVO.dat 40 > check.txt || fail "check after load: $(cat check.txt)"
"$BIN/isam" keys VEVO.idx 6 | cut -f2 | sort > expected.txt
cut -c1-6 in.txt | head -400 | sort > loaded.txt
cmp -s expected.txt loaded.txt || fail "the index does not hold the loaded keys"

# A record whose key went into another index: the tree is sound, but the
# check against the data file names the live record that the index lacks.
cp VEVO.dat ORPHAN.dat
cp VEVO.idx ORPHAN.idx
out=$(echo "K99999 orphan" | "$BIN/isam" load ORPHAN.dat 40 SPARE.idx 6 1 6) || fail "orphan load: $out"
"$BIN/isam" check ORPHAN.idx 6 > check.txt || fail "the orphan's index tree refused: $(cat check.txt)"
if "$BIN/isam" check ORPHAN.idx 6 --data ORPHAN.dat 40 > check.txt; then
  fail "a live record without a key passed the check: $(cat check.txt)"
fi
[ "$(cat check.txt)" = "live record 401 has no key" ] || fail "orphan check said: $(cat check.txt)"

damage() {
  case $1 in
    deleted) rm -f VEVO.idx ;;
    truncated) truncate -s 700 VEVO.idx ;;
    overwritten) head -c 3000 /dev/urandom | dd of=VEVO.idx bs=1 seek=300 conv=notrunc status=none ;;
  esac
}
for how in deleted truncated overwritten; do
  damage $how
  "$BIN/isam" rebuild "VEVO VEVO 40 0 1 6" < /dev/null > rebuild.txt 2>&1 || fail "$how: rebuild: $(cat rebuild.txt)"
  "$BIN/isam" check VEVO.idx 6 --data VEVO.dat 40 > check.txt || fail "$how: check: $(cat check.txt)"
  "$BIN/isam" keys VEVO.idx 6 | cut -f2 | sort > rebuilt.txt
  cmp -s expected.txt rebuilt.txt || fail "$how: the rebuilt index holds other keys"
done
# A wrong record length is refused with a message and exit code 1.
if "$BIN/isam" info VEVO.dat 41 2> err.txt; then fail "a wrong record length was accepted"; fi
grep -q 'record length' err.txt || fail "no clear message for a wrong record length: $(cat err.txt)"
echo "isam rebuild chain: ok"
