#!/usr/bin/env bash
# A station stopped with SIGKILL at random moments while it adds, corrects
# and removes records (maintstation store). After each stop the files are
# checked: `isam check --data` of each index, and maintstation verify (each index
# holds exactly the keys of the live records, the search file each live
# record's search record). When a check fails, `tr4 rebuild` must make all of
# them pass. Every change the journal shows finished must be on disk, and the
# one under way either whole or not at all. Prints how often a stop left
# files that needed the rebuild.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$BIN/maintstation.tr4" "$BIN/maintstation.pr4" .
ROUNDS=${ROUNDS:-6}
rebuilt=0
found=""

checks() {
  "$BIN/isam" check VEVO.IDX 6 --data VEVO.DAT 60 > check1.txt 2>&1 || return 1
  "$BIN/isam" check VEVONEV.idx 20 --dup --data VEVO.DAT 60 > check2.txt 2>&1 || return 2
  "$BIN/maintstation" verify . > live.txt 2> verify.txt || return 3
  return 0
}

: > state.txt   # the records as the journals say: "code name" lines
for round in $(seq 1 "$ROUNDS"); do
  rm -f journal.txt
  "$BIN/maintstation" store . "$round$RANDOM" journal.txt 2> store.txt &
  pid=$!
  # The journal appears once the driver has its files open.
  for _ in $(seq 1 200); do [ -e journal.txt ] && break; sleep 0.05; done
  [ -e journal.txt ] || fail "round $round: the store driver did not start: $(cat store.txt)"
  # 50 .. 450 ms: anywhere inside an add, a correction or a removal.
  sleep "0.$(( 50 + RANDOM % 400 ))" 2>/dev/null || sleep 0.2
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -s store.txt ] && fail "round $round: the store driver said: $(cat store.txt)"
  rc=0
  checks || rc=$?
  if [ "$rc" -ne 0 ]; then
    rebuilt=$((rebuilt + 1))
    found="$found round $round: $(case $rc in 1) echo "isam check (code index)";; 2) echo "isam check (name index)";; 3) cat verify.txt;; esac);"
    "$BIN/tr4" rebuild "maintstation/VEVO VEVO VEVONEV" < /dev/null > rebuild.txt 2>&1 \
      || fail "round $round: rebuild: $(cat rebuild.txt)"
    checks || fail "round $round: still failing after the rebuild (check $?): $(cat check1.txt check2.txt verify.txt)"
  fi
  # The journal against the files: finished changes all there, the last one
  # whole or not at all.
  python3 - state.txt journal.txt live.txt <<'EOF' || fail "round $round: the files do not hold the journal's changes"
import sys
state_file, journal_file, live_file = sys.argv[1:4]
def load(path):
    d = {}
    for line in open(path, encoding="utf-8"):
        parts = line.split()
        if len(parts) == 2:
            d[parts[0]] = parts[1]
    return d
model = load(state_file)
live = load(live_file)
pending = None
def apply(m, op):
    m = dict(m)
    if op[0] == "A":
        m[op[1]] = op[2]
    elif op[0] == "M":
        m.pop(op[1], None)
        m[op[2]] = op[3]
    elif op[0] == "D":
        m.pop(op[1], None)
    return m
for line in open(journal_file, encoding="utf-8"):
    parts = line.split()
    if not parts:
        continue
    if parts[0] == "?":
        pending = parts[1:]
    elif parts[0] == "!" and pending:
        model = apply(model, pending)
        pending = None
candidates = [model] + ([apply(model, pending)] if pending else [])
if live not in candidates:
    missing = sorted(set(model.items()) - set(live.items()))
    extra = sorted(set(live.items()) - set(model.items()))
    print("pending:", pending, "missing:", missing[:5], "extra:", extra[:5], file=sys.stderr)
    sys.exit(1)
with open(state_file, "w", encoding="utf-8") as f:
    for code, name in sorted(live.items()):
        f.write(code + " " + name + "\n")
EOF
done
[ -s state.txt ] || fail "no record was ever stored"
echo "maintstation kill: $ROUNDS stops, $rebuilt needed the rebuild:$found"
