#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree, unpacks it into
# a temporary root and runs both programs from there, piped.
#
# usage: check_package.sh BUILD_DIR [CPACK] [VERSION] [fortified|unfortified]
# (an unoptimised build, such as Debug, cannot have fortified libc calls)
set -uo pipefail

build=${1:?usage: check_package.sh BUILD_DIR [CPACK] [VERSION] [fortified|unfortified]}
cpack=${2:-cpack}
version=${3:-}
fortified=${4:-fortified}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
section=0
# Starts a group of checks; `pass` then says ok only if none of them failed.
begin() { section=$failures; }
pass() { if [ $failures -eq $section ]; then echo "ok: $*"; fi; }

# --- build the package -------------------------------------------------------
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
fi
shopt -s nullglob
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  ls -l "$work/out"
  echo "FAIL: expected exactly one .deb, found ${#debs[@]}"
  exit 1
fi
deb=${debs[0]}
pass "built $(basename "$deb")"

begin

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = sheetfix-pathtime ] || fail "Package is '$(field Package)'"
if [ -n "$version" ]; then
  [ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', want '$version'"
  case $(basename "$deb") in
    "sheetfix-pathtime_${version}_"*.deb) ;;
    *) fail "file name $(basename "$deb") is not the Debian default" ;;
  esac
fi
[ -n "$(field Description)" ] || fail "no Description"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
for lib in libc6 libstdc++6; do
  case ", $depends," in
    *", $lib "* | *", $lib,"*) ;;
    *) fail "Depends ($depends) lacks $lib" ;;
  esac
done

[ "$(field Section)" = utils ] || fail "Section is '$(field Section)', want utils"

dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
doc=./usr/share/doc/sheetfix-pathtime
for path in ./usr/bin/sheetfix ./usr/bin/pathtime \
            ./usr/share/man/man1/sheetfix.1.gz ./usr/share/man/man1/pathtime.1.gz \
            $doc/copyright $doc/changelog.gz $doc/examples/HERO.vok \
            $doc/README.md $doc/character-file.md $doc/pathtime-json.md \
            ./usr/share/sheetfix-pathtime/character.schema.json; do
  grep -qxF "$path" "$work/contents" || fail "package lacks $path"
done
# The package manager owns a package's files: no uninstall manifest of a
# prefix install goes in.
if grep -F ./usr/share/sheetfix-pathtime/install-manifest.txt "$work/contents"; then
  fail "package carries an install manifest"
fi

root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
sheetfix=$root/usr/bin/sheetfix
pathtime=$root/usr/bin/pathtime
for program in "$sheetfix" "$pathtime"; do
  [ -x "$program" ] || { echo "FAIL: $program is not an executable"; exit 1; }
done
pass "unpacked into a temporary root"

# --- documents ----------------------------------------------------------------
begin
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
cmp -s "$root/usr/share/doc/sheetfix-pathtime/README.md" "$source_dir/docs/README.user.md" \
  || fail "the package's README is not the user's README"
for name in character-file.md pathtime-json.md; do
  cmp -s "$root/usr/share/doc/sheetfix-pathtime/$name" "$source_dir/docs/$name" \
    || fail "the package's $name differs from docs/$name"
done
# Every installed path a manual page names is in the package.
for name in sheetfix pathtime; do
  page=$root/usr/share/man/man1/$name.1.gz
  [ -f "$page" ] || continue
  for named in $(gzip -dc "$page" | sed 's/\\-/-/g' | grep -o '/usr/share/[A-Za-z0-9./_-]*' | sed 's/[.]$//' | sort -u); do
    [ -e "$root$named" ] || fail "$name.1 names $named, which the package lacks"
  done
done
pass "the user's README and the documents the manual pages name"

# --- licence and changelog ----------------------------------------------------
begin
copyright=$root/usr/share/doc/sheetfix-pathtime/copyright
head -n 1 "$copyright" | grep -qxF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  || fail "copyright is not in the machine-readable format"
grep -qxF "Copyright: 2026 The sheetfix and pathtime authors" "$copyright" \
  || fail "copyright does not name the authors"
grep -qxF "License: Expat" "$copyright" || fail "copyright does not give the Expat (MIT) licence"
grep -qF "Permission is hereby granted, free of charge" "$copyright" \
  || fail "copyright lacks the licence text"
changelog=$root/usr/share/doc/sheetfix-pathtime/changelog.gz
first=$(gzip -dc "$changelog" | head -n 1)
[ "$first" = "sheetfix-pathtime (${version:-$(field Version)}) unstable; urgency=medium" ] \
  || fail "changelog begins '$first'"
if command -v dpkg-parsechangelog >/dev/null; then
  gzip -dc "$changelog" >"$work/changelog"
  parsed=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)
  [ "$parsed" = "$(field Version)" ] || fail "dpkg-parsechangelog reads version '$parsed'"
fi
pass "copyright and changelog"

# --- lintian ------------------------------------------------------------------
# Keep the package where CI can look at it again.
mkdir -p "$build/package-test" && rm -f "$build/package-test"/*.deb && cp "$deb" "$build/package-test/"
begin
if command -v lintian >/dev/null; then
  # Info tags too (-I): hardening-* tags are only infos. Root gets a warning
  # on standard error that is not about the package.
  lintian -I "$deb" >"$work/lintian" 2>/dev/null
  grep -E '^[EW]: ' "$work/lintian" | sed 's/^/  /'
  grep -qE '^[EW]: ' "$work/lintian" && fail "lintian reports errors or warnings"
  # An unoptimised build cannot fortify the libc calls.
  expected='^$'
  [ "$fortified" = fortified ] || expected='hardening-no-fortify-functions'
  grep -E '^I: .*hardening-' "$work/lintian" | grep -v -e "$expected" >"$work/hardening"
  sed 's/^/  /' "$work/hardening"
  [ -s "$work/hardening" ] && fail "lintian reports missing hardening"
  pass "lintian: no error, no warning, no hardening tag"
elif [ -n "${SPT_REQUIRE_LINTIAN:-}" ]; then
  fail "lintian is not installed"
else
  echo "skipped: lintian is not installed"
fi

# --- manual pages -------------------------------------------------------------
begin
for name in sheetfix pathtime; do
  page=$root/usr/share/man/man1/$name.1.gz
  [ -f "$page" ] || continue
  if command -v groff >/dev/null; then
    warnings=$(gzip -dc "$page" | groff -man -wall -z 2>&1)
    [ -z "$warnings" ] || fail "$name.1 has roff warnings: $warnings"
  fi
  if command -v man >/dev/null; then
    rendered=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
    case $rendered in
      *NAME*"$name"*SYNOPSIS*"EXIT STATUS"*) ;;
      *) fail "man -l $name.1 does not show NAME, SYNOPSIS and EXIT STATUS" ;;
    esac
  fi
done
pass "both manual pages are in the package and render cleanly"

# --- command line -------------------------------------------------------------
begin
for name in sheetfix pathtime; do
  program=$root/usr/bin/$name
  out=$("$program" --version </dev/null); status=$?
  [ $status -eq 0 ] || fail "$name --version exit $status"
  want="$name (sheetfix-pathtime) ${version:-$(field Version)}
Copyright (C) 2026 The sheetfix and pathtime authors
License MIT: <https://opensource.org/licenses/MIT>"
  [ "$out" = "$want" ] || fail "$name --version printed '$out'"

  out=$("$program" --help </dev/null); status=$?
  [ $status -eq 0 ] || fail "$name --help exit $status"
  case $out in "Usage: $name [OPTION]"*) ;; *) fail "$name --help does not begin with its usage" ;; esac

  # A refused argument touches nothing: no output, no file, the complaint
  # and the pointer to --help.
  mkdir "$work/refuse-$name"
  (cd "$work/refuse-$name" && "$program" --bogus </dev/null >"$work/refuse.out" 2>"$work/refuse.err")
  status=$?
  [ $status -eq 2 ] || fail "$name --bogus exit $status, want 2"
  [ ! -s "$work/refuse.out" ] || fail "$name --bogus wrote to standard output"
  want="$name: unrecognized option '--bogus'
Try '$name --help' for more information."
  [ "$(cat "$work/refuse.err")" = "$want" ] || fail "$name --bogus complained: $(cat "$work/refuse.err")"
  [ -z "$(ls -A "$work/refuse-$name")" ] || fail "$name --bogus left files behind"
done
# pathtime takes no operand.
"$pathtime" HERO </dev/null >/dev/null 2>"$work/refuse.err"; status=$?
[ $status -eq 2 ] || fail "pathtime HERO exit $status, want 2"
[ "$(head -n 1 "$work/refuse.err")" = "pathtime: extra operand 'HERO'" ] \
  || fail "pathtime HERO complained: $(cat "$work/refuse.err")"
pass "--help, --version and refused arguments"

# --- pathtime, piped ----------------------------------------------------------
begin
mkdir "$work/pathtime"
(cd "$work/pathtime" && "$pathtime" </dev/null | cat >"$work/pathtime.out"; exit "${PIPESTATUS[0]}")
status=$?
[ $status -eq 0 ] || fail "pathtime | cat exit $status"
grep -q "Time to do one path-search:" "$work/pathtime.out" || fail "pathtime printed no timing line"
[ -z "$(ls -A "$work/pathtime")" ] || fail "pathtime left files behind"
pass "pathtime | cat"

# --- sheetfix, piped ----------------------------------------------------------
begin
# A missing file: refused, and nothing of that name is left.
mkdir "$work/missing"
(cd "$work/missing" && printf 'NOPE\n' | "$sheetfix" | cat >"$work/missing.out"; exit "${PIPESTATUS[1]}")
status=$?
[ $status -eq 1 ] || fail "sheetfix on a missing file exit $status, want 1"
grep -q "Doesn't exist" "$work/missing.out" || fail "sheetfix printed no \"Doesn't exist\""
[ ! -e "$work/missing/NOPE.vok" ] || fail "sheetfix left NOPE.vok behind"

# A real edit of the smallest file: version 91094, then zeros (empty name, all
# counts 0), 7614 bytes. With an empty name Dex is at byte 3288 and Pmut, Mmut
# at 3316, 3318; the command also brings Pmut and Mmut from 0 up to 1.
mkdir "$work/edit"
{ printf '\326\143\001\000'; head -c 7610 /dev/zero; } >"$work/edit/HERO.vok"
cp "$work/edit/HERO.vok" "$work/before.vok"
(cd "$work/edit" && printf 'HERO\ndex 25\n\n' | "$sheetfix" | cat >"$work/edit.out"; exit "${PIPESTATUS[1]}")
status=$?
[ $status -eq 0 ] || fail "sheetfix edit exit $status"
grep -q "Saving HERO.vok" "$work/edit.out" || fail "sheetfix printed no saving line"
changes=$(cmp -l "$work/before.vok" "$work/edit/HERO.vok" 2>&1 | awk '{print $1 - 1, $3}' | tr '\n' ';')
# cmp -l numbers bytes from 1 and shows values in octal: 31 is 25.
[ "$changes" = "3288 31;3316 1;3318 1;" ] || fail "sheetfix edit changed bytes: $changes"
[ "$(ls -A "$work/edit")" = HERO.vok ] || fail "sheetfix left other files: $(ls -A "$work/edit")"

# The name on the command line, with or without ".vok": the same edit.
for given in HERO HERO.vok; do
  rm -rf "$work/given" && mkdir "$work/given" && cp "$work/before.vok" "$work/given/HERO.vok"
  (cd "$work/given" && printf 'dex 25\n\n' | "$sheetfix" "$given" | cat >"$work/given.out"; exit "${PIPESTATUS[1]}")
  status=$?
  [ $status -eq 0 ] || fail "sheetfix $given exit $status"
  cmp -s "$work/edit/HERO.vok" "$work/given/HERO.vok" || fail "sheetfix $given did not edit as typing HERO does"
  cmp -s "$work/edit.out" "$work/given.out" || fail "sheetfix $given showed other screens than typing HERO"
  [ "$(ls -A "$work/given")" = HERO.vok ] || fail "sheetfix $given left other files: $(ls -A "$work/given")"
done
pass "sheetfix piped: missing file, a real edit, and the name given on the command line"

# --- sheetfix --print ---------------------------------------------------------
begin
mkdir "$work/print"
cp "$root/usr/share/doc/sheetfix-pathtime/examples/HERO.vok" "$work/print/"
listing() { (cd "$work/print" && stat -c '%n %s %a %y %z' . ./* && md5sum ./*); }
before=$(listing)
(cd "$work/print" && "$sheetfix" --print HERO >"$work/print.json" 2>"$work/print.err"); status=$?
[ $status -eq 0 ] || fail "sheetfix --print HERO exit $status: $(cat "$work/print.err")"
grep -q '"Name": "Tam"' "$work/print.json" || fail "sheetfix --print HERO does not show the name"
if command -v python3 >/dev/null; then
  python3 -m json.tool "$work/print.json" >/dev/null || fail "sheetfix --print HERO is not JSON"
fi
(cd "$work/print" && "$sheetfix" --print NOPE >/dev/null 2>"$work/print.err"); status=$?
[ $status -eq 1 ] || fail "sheetfix --print NOPE exit $status, want 1"
[ "$(cat "$work/print.err")" = "sheetfix: NOPE.vok: Doesn't exist" ] \
  || fail "sheetfix --print NOPE said: $(cat "$work/print.err")"
[ "$(listing)" = "$before" ] || fail "sheetfix --print changed the folder"
pass "sheetfix --print: JSON, a missing file, nothing touched"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
