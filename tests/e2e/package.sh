#!/usr/bin/env bash
# The Debian package, built from the current sources in its own Release
# folder: it lists every program in /usr/bin with its manual page (and none of
# the demonstration programs), declares libcurl among its dependencies, and
# unpacked into a scratch root every program answers --help and --version
# without a terminal (the version being the package's), every library it
# needs is found, and every manual page renders without a warning.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
SRC=${SRC:-$HERE/../..}
PKG_BUILD=$SRC/build/package
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Built as ./run package builds it (an existing build folder is brought up
# to date from the current sources, the old package replaced).
"$SRC/run" package >"$WORK/build.log" 2>&1 || { tail -30 "$WORK/build.log"; fail "./run package"; }
debs=("$PKG_BUILD"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}

version=$(dpkg-deb -f "$deb" Version)
year=$(sed -n 's/.*SuiteYear = "\([0-9][0-9]\)".*/\1/p' "$SRC/src/updater/suite_year.h")
[ -n "$version" ] && [ -n "$year" ] || fail "no version ($version) or suite year ($year)"
dpkg-deb -f "$deb" Depends | grep -q 'libcurl' || fail "Depends lacks libcurl: $(dpkg-deb -f "$deb" Depends)"

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
programs=$(printf '%s\n' "$contents" | sed -n 's|^\./usr/bin/\([^/]\+\)$|\1|p')
for p in vfris isam tr4 keycodes vevok; do
  printf '%s\n' "$programs" | grep -qx "$p" || fail "$p missing from /usr/bin: $programs"
done
for p in uidemo filesdemo listdemo maintdemo maintstation; do
  printf '%s\n' "$programs" | grep -qx "$p" && fail "demonstration program $p is in the package"
done
pages=$(printf '%s\n' "$contents" | sed -n 's|^\./usr/share/man/man1/\([^/]\+\)\.1\.gz$|\1|p')
[ "$(printf '%s\n' "$programs" | sort)" = "$(printf '%s\n' "$pages" | sort)" ] ||
  fail "programs and manual pages differ: [$programs] [$pages]"
for f in samples/sample.pr4 samples/sample.tr4 samples/screen.tr4; do
  printf '%s\n' "$contents" | grep -qx "./usr/share/vantor/$f" || fail "$f missing"
done
printf '%s\n' "$contents" | grep -qx "./usr/lib/vantor/vevok/VEVO.tr4" || fail "vevok's VEVO.tr4 missing"

root=$WORK/root
dpkg-deb -x "$deb" "$root"
for p in $programs; do
  exe=$root/usr/bin/$p
  # A program that lives in its own folder is started by a script.
  if [ "$(head -c 2 "$exe")" = '#!' ]; then
    real=$(sed -n 's|^exec \(/[^ ]*\) .*|\1|p' "$exe")
    [ -n "$real" ] && [ -x "$root$real" ] || fail "$p: the script starts '$real', not in the package"
    sed -i "s|exec $real|exec $root$real|" "$exe"
    exe_elf=$root$real
  else
    exe_elf=$exe
  fi
  missing=$(ldd "$exe_elf" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$p: libraries not found: $missing"

  # No terminal at all: standard input from /dev/null, output into files.
  rc=0; "$exe" --help </dev/null >"$WORK/out" 2>"$WORK/err" || rc=$?
  [ $rc -eq 0 ] || fail "$p --help: exit $rc: $(cat "$WORK/err")"
  [ ! -s "$WORK/err" ] || fail "$p --help wrote to standard error: $(cat "$WORK/err")"
  head -1 "$WORK/out" | grep -q "^usage: $p" || fail "$p --help: $(head -3 "$WORK/out")"
  grep -q -- '--version' "$WORK/out" || fail "$p --help does not name --version"
  grep -q $'\e' "$WORK/out" && fail "$p --help wrote escape sequences"

  rc=0; out=$("$exe" --version </dev/null 2>"$WORK/err") || rc=$?
  [ $rc -eq 0 ] || fail "$p --version: exit $rc: $(cat "$WORK/err")"
  [ "$out" = "$p (Vantor 20$year) $version" ] || fail "$p --version: '$out'"

  # A standard output that cannot take the answer is a failure.
  rc=0; "$exe" --version </dev/null >/dev/full 2>/dev/null || rc=$?
  [ $rc -ne 0 ] || fail "$p --version into a full device answered success"

  page=$root/usr/share/man/man1/$p.1.gz
  warnings=$(zcat "$page" | groff -ww -z -man -Tutf8 2>&1)
  [ -z "$warnings" ] || fail "$p.1: groff warnings: $warnings"
  lexgrog "$page" >/dev/null || fail "$p.1: no NAME line that whatis can read"
  rendered=$(MANPAGER=cat MANWIDTH=80 man -l "$page" 2>"$WORK/err")
  [ ! -s "$WORK/err" ] || fail "$p.1: man -l: $(cat "$WORK/err")"
  printf '%s\n' "$rendered" | grep -q '^SYNOPSIS' || fail "$p.1 renders without SYNOPSIS"
  printf '%s\n' "$rendered" | grep -qi "$p" || fail "$p.1 does not name $p"
done
echo "package ok: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB, programs: $(echo $programs)"
