#!/usr/bin/env bash
# Stations stopped with SIGKILL at random moments while they add, correct
# (one record or a group of three) and remove records (maintstation store),
# while a second station keeps working on the same files throughout.
#
# Each round: station A starts, is killed 50..450 ms later (every change
# sleeps a little after each step, so the kill lands inside one); every
# third round a station that opens the files (and so recovers A's change)
# is killed in the middle of that recovery too. Station B, which has the
# files open all along, goes on for a moment and is then held between two
# changes. Then:
#  - `isam check` of both indexes finds no pending change: B's next change
#    finished or undid A's (and the killed recovery's) before it touched
#    anything, and the indexes pass the full check against the data file;
#  - `maintstation verify` finds every index and the search file in
#    agreement with the data file;
#  - every change A's and B's own logs show finished is on the disk, and
#    A's change in flight is whole or not there at all.
# No round may need `tr4 rebuild`. ROUNDS sets the number of rounds (40).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
WORK=$(mktemp -d)
B_PID=""
cleanup() {
  [ -n "$B_PID" ] && kill -9 "$B_PID" 2>/dev/null || true
  [ -n "${KEEP:-}" ] && echo "kept $WORK" >&2 || rm -rf "$WORK"
}
trap cleanup EXIT
cd "$WORK"
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$BIN/maintstation.tr4" "$BIN/maintstation.pr4" .
ROUNDS=${ROUNDS:-40}
export MAINTSTATION_STEP_PAUSE_US=1500

wait_for() {  # file, what
  for _ in $(seq 1 400); do [ -e "$1" ] && return 0; sleep 0.025; done
  fail "$2"
}

# The records as a station's log says: "code name" lines of one prefix.
model_check() {  # state_file log_file prefix live_file [pending_allowed]
  python3 - "$@" <<'EOF'
import sys
state_file, log_file, prefix, live_file = sys.argv[1:5]
pending_allowed = len(sys.argv) > 5
def load(path):
    d = {}
    for line in open(path, encoding="utf-8"):
        parts = line.split()
        if len(parts) == 2 and parts[0].startswith(prefix):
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
for line in open(log_file, encoding="utf-8"):
    parts = line.split()
    if not parts:
        continue
    if parts[0] == "?":
        pending = parts[1:]
    elif parts[0] == "!" and pending:
        model = apply(model, pending)
        pending = None
if pending and not pending_allowed:
    print("a change of", prefix, "is unfinished:", pending, file=sys.stderr)
    sys.exit(1)
candidates = [model] + ([apply(model, pending)] if pending else [])
if live not in candidates:
    missing = sorted(set(model.items()) - set(live.items()))
    extra = sorted(set(live.items()) - set(model.items()))
    print(prefix, "pending:", pending, "missing:", missing[:5], "extra:", extra[:5], file=sys.stderr)
    sys.exit(1)
with open(state_file, "w", encoding="utf-8") as f:
    for code, name in sorted(live.items()):
        f.write(code + " " + name + "\n")
EOF
}

: > stateA.txt
: > stateB.txt
# Station B: the one that works through every kill.
MAINTSTATION_PAUSE=$WORK/pause "$BIN/maintstation" store . 4242 logB.txt L 2> storeB.txt &
B_PID=$!
wait_for logB.txt "station B did not start: $(cat storeB.txt)"
recovery_kills=0
for round in $(seq 1 "$ROUNDS"); do
  rm -f logA.txt
  "$BIN/maintstation" store . "$round$RANDOM" logA.txt K 2> storeA.txt &
  pid=$!
  wait_for logA.txt "round $round: station A did not start: $(cat storeA.txt)"
  sleep "0.$(( 50 + RANDOM % 400 ))" 2>/dev/null || sleep 0.2
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -s storeA.txt ] && fail "round $round: station A said: $(cat storeA.txt)"
  if [ $((round % 3)) -eq 0 ]; then
    # A station that opens the files recovers A's change: it is stopped in
    # the middle of that (each step of the recovery sleeps 20 ms).
    MAINTSTATION_STEP_PAUSE_US=20000 "$BIN/maintstation" verify . > /dev/null 2>&1 &
    rpid=$!
    sleep "0.0$(( 5 + RANDOM % 40 ))" 2>/dev/null || sleep 0.02
    kill -9 "$rpid" 2>/dev/null && recovery_kills=$((recovery_kills + 1)) || true
    wait "$rpid" 2>/dev/null || true
  fi
  # B goes on, then is held between two changes.
  sleep 0.15
  kill -0 "$B_PID" 2>/dev/null || fail "round $round: station B stopped: $(cat storeB.txt)"
  touch pause
  wait_for pause.ack "round $round: station B does not pause: $(cat storeB.txt)"
  "$BIN/isam" check VEVO.IDX 6 --data VEVO.DAT 60 > check1.txt 2>&1 \
    || fail "round $round: isam check of the code index: $(cat check1.txt)"
  "$BIN/isam" check VEVONEV.idx 20 --dup --data VEVO.DAT 60 > check2.txt 2>&1 \
    || fail "round $round: isam check of the name index: $(cat check2.txt)"
  "$BIN/maintstation" verify . > live.txt 2> verify.txt \
    || fail "round $round: the files disagree: $(cat verify.txt)"
  model_check stateA.txt logA.txt K live.txt pending \
    || fail "round $round: the files do not hold station A's changes"
  model_check stateB.txt logB.txt L live.txt \
    || fail "round $round: the files do not hold station B's changes"
  rm -f pause
done
kill -9 "$B_PID" 2>/dev/null || true
wait "$B_PID" 2>/dev/null || true
B_PID=""
[ -s storeB.txt ] && fail "station B said: $(cat storeB.txt)"
"$BIN/maintstation" verify . > live.txt 2> verify.txt || fail "at the end: $(cat verify.txt)"
model_check stateB.txt logB.txt L live.txt pending || fail "at the end: station B's changes"
[ -s stateA.txt ] || fail "station A never stored a record"
echo "maintstation kill: $ROUNDS stops of a working station, $recovery_kills stops inside a recovery, 0 needed the rebuild"
