#!/usr/bin/env bash
# vfris in a real terminal (tmux, 80 x 25) against a server with TLS and with
# checksum files: by default it logs in over TLS (a server that refuses plain
# logins still updates), VFRIS_TLS=require passes with the test's
# certificate in VFRIS_CAFILE and gives "Nincs kapcsolat!" without it,
# VFRIS_TLS=off stays plain; a matching domva.zip.sha256 updates, one that
# does not match leaves nothing unpacked, nothing started and no archive.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:-$HERE/../../build/bin}
SRC=${SRC:-$HERE/../..}
WORK=$(mktemp -d)
SOCK=vft$$.0
SERVER_PID=
LOG=$WORK/server.log
stop_server() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  SERVER_PID=
}
cleanup() {
  tmux -L $SOCK kill-server 2>/dev/null || true
  stop_server
  rm -rf "$WORK"
}
trap cleanup EXIT

source "$HERE/lib/tmux.sh"

start_server() {  # start_server TLS-KIND
  stop_server
  rm -f "$WORK/port"
  /usr/bin/python3 "$SRC/scripts/ftp_server.py" --root "$WORK/srv" --tls "$1" \
    --cert "$WORK/cert.pem" --log "$LOG" > "$WORK/port" &
  SERVER_PID=$!
  wait_for '[ -s "$WORK/port" ]' 10 || { echo "FAIL: the FTP server did not start" >&2; exit 1; }
  PORT=$(awk '{print $2}' "$WORK/port")
}

run() {  # run [VAR=value]...: vfris in a fresh session, answered "Igen"
  rm -rf "$WORK/rc" "$WORK/unzip.ran" "$WORK/frissit.ran" "$WORK/tmp" "$LOG"
  mkdir -p "$WORK/tmp"
  cat > "$WORK/run.sh" <<EOS
export VFRIS_SERVER=127.0.0.1:$PORT TMPDIR='$WORK/tmp' UNZIP_MARKER='$WORK/unzip.ran' FRISSIT_MARKER='$WORK/frissit.ran'
${*:+export $*}
'$BIN/vfris'
echo \$? > '$WORK/rc'
sleep 60
EOS
  fresh_session "bash '$WORK/run.sh'"
  wait_for 'shows "indulhat?"' 10 || fail "no question on the screen"
  send i
}

finished() {  # $1 the exit code wanted: 0 when the update started, 1 when not
  wait_for '[ -s "$WORK/rc" ]' 10 || fail "the program did not end"
  [ "$(cat "$WORK/rc")" = "${1:-0}" ] || fail "exit code $(cat "$WORK/rc"), wanted ${1:-0}"
}

updated() {  # the update ran to frissit.exe, and the server logged the logins as $1
  wait_for 'shows "A programfrissítés befejeződött"' 15 || fail "$2: frissit.exe did not start"
  send Enter
  finished
  [ "$(grep -c "^login $1\$" "$LOG")" = 2 ] || fail "$2: not two $1 logins: $(cat "$LOG")"
  ! grep -q "^login" <(grep -v "^login $1\$" "$LOG") || fail "$2: other logins: $(cat "$LOG")"
  grep -q "^sent domva.zip $1\$" "$LOG" || fail "$2: the archive did not come over $1"
}

no_connection() {  # both downloads give "Nincs kapcsolat!", then "Nincs mind:"
  for what in archive unzip.exe; do
    wait_for 'shows "Nincs kapcsolat!"' 15 || fail "$1: no Nincs kapcsolat! for the $what"
    send Enter
    sleep 0.5
  done
  wait_for 'shows "Nincs mind:lunemind.zip unzip.exe frissit.exe"' 10 || fail "$1: no Nincs mind"
  send Enter
  finished 1
  [ ! -e "$WORK/unzip.ran" ] || fail "$1: unzip.exe ran"
  ! grep -q "^login" "$LOG" 2>/dev/null || fail "$1: a login went through: $(cat "$LOG")"
}

python3 "$SRC/scripts/ftp_tree.py" "$WORK/srv"

# --- TLS ------------------------------------------------------------------------
start_server require                 # plain logins are refused
run
updated tls "default"
run VFRIS_TLS=require VFRIS_CAFILE="$WORK/cert.pem"
updated tls "require with the CA file"
run VFRIS_TLS=require
no_connection "require without the CA file"
run VFRIS_TLS=off
no_connection "off against a server that insists on TLS"

start_server offer
run VFRIS_TLS=off
updated plain "off"
run VFRIS_TLS=try
updated tls "try"

start_server none
run VFRIS_TLS=try
updated plain "try without TLS on the server"

# --- Checksums ------------------------------------------------------------------
start_server offer
(cd "$WORK/srv/letolt/domva26" && sha256sum domva.zip > domva.zip.sha256)
(cd "$WORK/srv/letolt" && sha256sum unzip.exe > unzip.exe.sha256)
run
updated tls "matching checksums"
grep -q "^sent domva.zip.sha256 tls\$" "$LOG" || fail "the checksum file was not read"

# The archive changes on the server after its checksum was taken.
printf 'tampered' >> "$WORK/srv/letolt/domva26/domva.zip"
run
wait_for 'shows "A másolás nem sikerült!"' 15 || fail "no failure for a mismatching archive"
send Enter
wait_for 'shows "Nincs mind:lunemind.zip unzip.exe frissit.exe"' 15 || fail "the run did not go on"
[ ! -e "$WORK/tmp/\$TEMPRGR/domva.zip" ] || fail "the mismatching archive was left"
[ ! -e "$WORK/tmp/\$TEMPRGR/lunemind.zip" ] || fail "something was unpacked"
[ ! -e "$WORK/frissit.ran" ] || fail "frissit.exe started"
send Enter
finished 1
echo "vfris_tls: all checks passed"
