#!/usr/bin/env bash
# tr4 from end to end: decode and encode give back the build's sample byte
# for byte, bad lines are refused with their number and nothing written,
# show prints the field model, and rebuild makes the three indexes of a data
# file loaded with `isam load` from the sample section's keys; `isam check`
# finds each of them sound and holding the keys of every record.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
TESTDATA=$BIN/../testdata/maint
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export LC_ALL=C.UTF-8

fail() { echo "FAIL: $*" >&2; exit 1; }
tr4() { "$BIN/tr4" "$@" </dev/null; }
isam() { "$BIN/isam" "$@"; }

cp "$TESTDATA/sample.tr4" "$TESTDATA/sample.pr4" .

# --- decode and encode ------------------------------------------------------------
tr4 decode sample.tr4 > decoded.txt || fail "decode exit $?"
cmp -s decoded.txt sample.pr4 || fail "decode does not give the readable text back"
tr4 encode decoded.txt again.tr4 || fail "encode exit $?"
cmp -s again.tr4 sample.tr4 || fail "encode does not give the same file"
printf 'x\r\ny\r\n' > crlf.txt
tr4 encode crlf.txt crlf.tr4 && [ "$(tr4 decode crlf.tr4 | tr '\n' ' ')" = "x y " ] ||
  fail "CR LF lines are not read as lines"

{ echo "*A"; head -c 256 /dev/zero | tr '\0' 'a'; echo; } > long.txt
if tr4 encode long.txt long.tr4 2> err.txt; then fail "a line of 256 bytes was taken"; fi
grep -q 'long.txt:2: the line is 256 bytes long' err.txt || fail "long line: $(cat err.txt)"
[ ! -e long.tr4 ] || fail "a refused encode wrote its file"
printf '*A\n C 3 *ÁR\n C 3 *€\n' > euro.txt
if tr4 encode euro.txt euro.tr4 2> err.txt; then fail "a euro sign was taken"; fi
grep -q 'euro.txt:3: the character "€"' err.txt || fail "euro: $(cat err.txt)"
[ ! -e euro.tr4 ] || fail "a refused encode wrote its file"
[ "$(wc -l < err.txt)" -eq 1 ] || fail "more than one line of message"

head -c -3 sample.tr4 > cut.tr4
if tr4 decode cut.tr4 > cut.txt 2> err.txt; then fail "a cut file decoded without a word"; fi
grep -q 'ends inside line' err.txt || fail "cut file: $(cat err.txt)"
[ "$(wc -l < cut.txt)" -eq $(( $(wc -l < sample.pr4) - 1 )) ] || fail "the lines before the cut are not all printed"

# --- show -------------------------------------------------------------------------
tr4 show "sample/VEVO" > show.txt 2> err.txt || fail "show exit $?: $(cat err.txt)"
[ ! -s err.txt ] || fail "show complained: $(cat err.txt)"
grep -qx 'key 2 50 1 2,3' show.txt || fail "key 2: $(grep ^key show.txt)"
grep -qx 'reclen 200' show.txt || fail "reclen"
grep -qx 'searchlen 56' show.txt || fail "searchlen"
grep -q "^16	TEL02	N	C	9	0	151	147	9	22	14	1	0	0	0	0$" show.txt || fail "TEL02: $(grep TEL02 show.txt)"
grep -q "^27	Felvétel napja ......	label	" show.txt || fail "label 27"
if tr4 show "sample/NINCS" > /dev/null 2> err.txt; then fail "a missing section was shown"; fi
[ "$(wc -l < err.txt)" -eq 1 ] || fail "missing section: $(cat err.txt)"
printf '%s\n' '*S' ' C 3 Y1 G(_SEHOL) *A' > bad.pr4
tr4 encode bad.pr4 bad.tr4
tr4 show bad/S > /dev/null 2> err.txt || fail "show bad/S exit $?"
grep -q 'tr4: message: SEHOL mezőnév nincs!' err.txt || fail "the loader's message: $(cat err.txt)"

# --- rebuild ----------------------------------------------------------------------
python3 - > in.txt <<'PY'
names = ["Kovács Árpád", "Szabó Éva", "Tóth Ödön", "Nagy Ilona", "Kiss Ürmös", "Horváth Győző"]
towns = ["Pécs", "Győr", "Eger", "Szeged"]
for i in range(1, 301):
    kod = "V%05d" % ((i * 7919) % 100000)
    line = kod + names[i % 6].ljust(30) + towns[i % 4].ljust(20) + "2026%02d%02d" % (i % 12 + 1, i % 28 + 1)
    print(line)
PY
out=$(isam load VEVO.dat 200 VEVO.idx 6 1 6 < in.txt) || fail "load: $out"
[ "$out" = "300 records added, 0 keys refused" ] || fail "load said: $out"
rm -f VEVO.idx
mv sample.pr4 keep.pr4
if tr4 rebuild "sample/VEVO VEVO" > out.txt 2> err.txt; then fail "rebuilt without sample.pr4"; fi
grep -q 'sample.pr4 does not exist' err.txt || fail "no pr4: $(cat err.txt)"
mv keep.pr4 sample.pr4
tr4 rebuild "sample/VEVO VEVO NEVEK DATUM" > out.txt 2> err.txt || fail "rebuild exit $?: $(cat err.txt)"
grep -qx 'NEVEK.idx: 300 keys, 0 records refused' out.txt || fail "rebuild said: $(cat out.txt)"
[ "$(grep -c '\.idx: ' out.txt)" -eq 3 ] || fail "not one line per index: $(cat out.txt)"
grep -qx 'VEVO.LDX: made anew' out.txt || fail "the search file was not made anew: $(cat out.txt)"
isam check VEVO.idx 6 --data VEVO.dat 200 > check.txt || fail "key 1: $(cat check.txt)"
isam check NEVEK.idx 50 --dup --data VEVO.dat 200 > check.txt || fail "key 2: $(cat check.txt)"
isam check DATUM.idx 8 --dup --data VEVO.dat 200 > check.txt || fail "key 3: $(cat check.txt)"
isam keys NEVEK.idx 50 --dup | cut -f2 | sed 's/ *$//' | sort > rebuilt.txt
python3 - in.txt <<'PY' | sed 's/ *$//' | sort > expected.txt
import sys
for line in open(sys.argv[1], encoding="utf-8"):
    print(line[6:56].upper())
PY
cmp -s rebuilt.txt expected.txt || fail "key 2 holds other keys than the records"
[ "$(isam keys DATUM.idx 8 --dup | wc -l)" -eq 300 ] || fail "key 3 does not hold 300 keys"
echo "tr4 tool: ok"
