#!/usr/bin/env bash
# The Debian packages, built from the current sources in their own Release
# folder. vantor lists every program in /usr/bin with its manual page (and
# none of the demonstration programs), declares libcurl among its
# dependencies, and unpacked into a scratch root every program answers --help
# and --version without a terminal (the version being the package's), every
# library it needs is found, and every manual page renders without a warning.
# vantor-dev holds the framework: unpacked beside vantor into a scratch root,
# the example program examples/termek builds with only that root's CMake
# package, and with its pkg-config file; a second build takes the tree itself
# through add_subdirectory. lintian finds no error or warning in either.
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
[ ${#debs[@]} -eq 2 ] || fail "expected two packages, found: ${debs[*]}"
deb=$(ls "$PKG_BUILD"/package/vantor_*.deb)
dev=$(ls "$PKG_BUILD"/package/vantor-dev_*.deb)
[ -f "$deb" ] && [ -f "$dev" ] || fail "expected vantor and vantor-dev, found: ${debs[*]}"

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
# --- vevok for an ordinary user ------------------------------------------------
# Unpacked, vevok's folder belongs to the one who unpacked it; for root the
# program then runs as nobody, for anyone else the folder is made read-only.
# The user sets a password, the program is started again and asks for it;
# the settings file lies in the user's configuration folder, none in the
# program's.
SOCK=pkg$$
source "$HERE/lib/tmux.sh"
trap 'tmux -L "$SOCK" kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
chmod 755 "$WORK"
prg=$root/usr/lib/vantor/vevok
home=$WORK/home
mkdir -p "$home" "$WORK/adat"
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$home" "$WORK/adat"
  as_user="runuser -u nobody --"
else
  chmod 555 "$prg"
  as_user=""
fi
run_vevok() {
  fresh_session "$as_user env HOME=$home XDG_CONFIG_HOME=$home/.config TERM=xterm-256color $prg/vevok $WORK/adat; echo \"rc=\$?\" > $WORK/vrc; sleep 600"
}
rm -f "$WORK/vrc"
run_vevok
wait_for "shows 'Főmenü'" 10 || fail "vevok's main menu did not come for an ordinary user"
send j
wait_for "shows 'Uj jelszó'" || fail "the new password was not asked"
send -l "Kulcs7"; send Enter
wait_for "shows 'Írja be még egyszer'" || fail "the new password was not asked again"
send -l "Kulcs7"; send Enter
wait_for "shows 'Az új jelszó érvényes.'" || fail "an ordinary user's password was not taken"
send Enter; sleep 0.3
send v
wait_for "[ -s $WORK/vrc ]" || fail "vevok did not end"
grep -q "rc=0" "$WORK/vrc" || fail "vevok ended with $(cat "$WORK/vrc")"
settings=$home/.config/vantor/vevok/prog.res
[ -f "$settings" ] || fail "no settings file in the user's folder: $(find "$home" | tr '\n' ' ')"
grep -qa "jelszo=." "$settings" || fail "the password is not in $settings: $(cat -v "$settings")"
[ ! -e "$prg/prog.res" ] || fail "a settings file was made in the program's folder"
rm -f "$WORK/vrc"
run_vevok
wait_for "shows 'Jelszó'" 10 || fail "the password set was not asked at the next start"
send -l "Kulcs7"; send Enter
wait_for "shows 'Főmenü'" || fail "the password set did not let the user in"
send v
wait_for "[ -s $WORK/vrc ]" || fail "vevok did not end after the login"
grep -q "rc=0" "$WORK/vrc" || fail "vevok ended with $(cat "$WORK/vrc") after the login"
tmux -L "$SOCK" kill-server 2>/dev/null || true
[ "$(id -u)" -eq 0 ] || chmod 755 "$prg"

# --- vantor-dev ---------------------------------------------------------------
[ "$(dpkg-deb -f "$dev" Version)" = "$version" ] || fail "vantor-dev's version differs"
dpkg-deb -f "$dev" Depends | grep -q "vantor (= $version)" || fail "vantor-dev Depends: $(dpkg-deb -f "$dev" Depends)"
dev_contents=$(dpkg-deb --contents "$dev" | awk '{print $NF}')
# The libraries in Debian's multiarch folder.
libdir=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for f in $libdir/cmake/Vantor/VantorConfig.cmake $libdir/cmake/Vantor/VantorConfigVersion.cmake \
         $libdir/pkgconfig/vantor.pc include/vantor/maint/maint_screen.h include/vantor/text/literal.h \
         share/vantor/samples/sample.pr4 share/vantor/samples/sample.tr4 share/vantor/samples/screen.tr4 \
         share/doc/vantor-dev/parameter_files.md share/doc/vantor-dev/writing_a_program.md \
         share/doc/vantor-dev/copyright; do
  printf '%s\n' "$dev_contents" | grep -qx "./usr/$f" || fail "vantor-dev lacks /usr/$f"
done
for layer in platform text console settings ui engine lists files maint updater; do
  printf '%s\n' "$dev_contents" | grep -qx "./usr/$libdir/libvantor_$layer.a" || fail "vantor-dev lacks libvantor_$layer.a"
done
# What running programs need only: no header, library or sample in vantor.
extra=$(printf '%s\n' "$contents" | grep -E '^\./usr/(include|share/vantor)/.|\.a$|/cmake/|/pkgconfig/' || true)
[ -z "$extra" ] || fail "vantor holds development files: $extra"
dpkg-deb -x "$dev" "$root"

# termek against the unpacked root's CMake package alone (the launchers were
# pointed into the root above; tr4 is the root's own).
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -G Ninja -S "$SRC/examples/termek" -B "$WORK/termek" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$root/usr" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "${launcher[@]}" \
  >"$WORK/termek.log" 2>&1 || { cat "$WORK/termek.log"; fail "configure termek against vantor-dev"; }
grep -qx "Vantor_DIR:PATH=$root/usr/$libdir/cmake/Vantor" "$WORK/termek/CMakeCache.txt" ||
  fail "termek found another Vantor package: $(grep Vantor_DIR "$WORK/termek/CMakeCache.txt")"
cmake --build "$WORK/termek" >>"$WORK/termek.log" 2>&1 || { cat "$WORK/termek.log"; fail "build termek against vantor-dev"; }
[ -s "$WORK/termek/TERMEK.tr4" ] || fail "the root's tr4 did not encode TERMEK.tr4"
[ "$("$WORK/termek/termek" --version </dev/null)" = "termek (Vantor 20$year) $version" ] ||
  fail "termek --version: $("$WORK/termek/termek" --version </dev/null 2>&1)"

# The same program through pkg-config.
export PKG_CONFIG_PATH=$root/usr/$libdir/pkgconfig
flags=$(pkg-config --cflags --libs vantor) || fail "pkg-config vantor"
g++ -O1 -o "$WORK/termek-pc" "$SRC/examples/termek/main.cpp" $flags 2>"$WORK/pc.log" ||
  { cat "$WORK/pc.log"; fail "termek with pkg-config's flags"; }
"$WORK/termek-pc" --help </dev/null | head -1 | grep -q '^usage: termek' || fail "termek (pkg-config) --help"

# The tree as a subproject: an outer project adds it and termek with
# add_subdirectory. The build folder lies as deep as the package's, with the
# package's settings, so the compiler cache serves the libraries.
mkdir -p "$WORK/outer"
cat >"$WORK/outer/CMakeLists.txt" <<OUTER
cmake_minimum_required(VERSION 3.20)
project(outer LANGUAGES CXX)
add_subdirectory("$SRC" vantor)
add_subdirectory("$SRC/examples/termek" termek)
OUTER
SUB_BUILD=$SRC/build/subproject
rm -rf "$SUB_BUILD"
cmake -G Ninja -S "$WORK/outer" -B "$SUB_BUILD" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong" >"$WORK/sub.log" 2>&1 ||
  { cat "$WORK/sub.log"; fail "configure the tree as a subproject"; }
# Inside, the tree builds the libraries and tr4 only.
for t in vantor_updater tr4 termek; do
  grep -q "^build $t: phony" "$SUB_BUILD/build.ninja" || fail "the outer build lacks the target $t"
done
for t in test_engine vevok vfris tr4_testdata; do
  grep -q "^build $t: phony" "$SUB_BUILD/build.ninja" && fail "the subproject makes the target $t"
done
cmake --build "$SUB_BUILD" --target termek >>"$WORK/sub.log" 2>&1 || { tail -30 "$WORK/sub.log"; fail "build termek in the outer project"; }
"$SUB_BUILD/termek/termek" --version </dev/null | grep -q "^termek (Vantor" || fail "termek (subproject) --version"
[ -s "$SUB_BUILD/termek/TERMEK.tr4" ] || fail "the subproject's tr4 did not encode TERMEK.tr4"
rm -rf "$SUB_BUILD"

# lintian: no error or warning in either package.
if command -v lintian >/dev/null; then
  lint=$(lintian --no-tag-display-limit "$deb" "$dev" 2>&1 || true)
  bad=$(printf '%s\n' "$lint" | grep -E '^[EW]: ' || true)
  [ -z "$bad" ] || fail "lintian: $bad"
else
  fail "lintian is not installed"
fi
echo "package ok: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB, programs: $(echo $programs); $(basename "$dev"), $(du -k "$dev" | cut -f1) KiB"
