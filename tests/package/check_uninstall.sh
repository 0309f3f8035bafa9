#!/usr/bin/env bash
# An install into a prefix is removed by its own uninstall script, exactly:
# after installs into two prefixes (one of them twice), cpack and a
# package's staged install from the same build, the uninstall of one prefix
# leaves that prefix as it was before, file for file, and the other whole.
#
# usage: check_uninstall.sh BUILD_DIR CMAKE CPACK
set -uo pipefail

build=${1:?usage: check_uninstall.sh BUILD_DIR CMAKE CPACK}
cmake=${2:?}
cpack=${3:?}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Every entry under a folder: type, mode, size and, for a file, its bytes.
listing() {
  (cd "$1" && find . -printf '%y %m %s %p\n' | sort && find . -type f -exec md5sum {} + | sort -k 2)
}
install_into() {
  "$cmake" --install "$build" --prefix "$1" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log"; echo "FAIL: cmake --install --prefix $1"; exit 1; }
}
uninstall() {  # the line the README gives
  "$cmake" -P "$1/share/sheetfix-pathtime/uninstall.cmake" >"$work/uninstall.log" 2>&1
}

# A prefix with things of its own where the install puts its files: a
# program beside ours, an empty manual folder, another package's documents.
mine=$work/mine
mkdir -p "$mine/bin" "$mine/share/man/man1" "$mine/share/doc/other"
echo 'not ours' >"$mine/bin/other"
echo 'not ours either' >"$mine/share/doc/other/README"
chmod 700 "$mine/share/doc/other"
before=$(listing "$mine")

other=$work/other
install_into "$mine"
install_into "$other"
install_into "$mine"  # again: the second install still knows what the first created
for program in sheetfix pathtime; do
  [ -x "$mine/bin/$program" ] || fail "the install put no bin/$program in place"
done
for doc in README.md character-file.md pathtime-json.md; do
  [ -f "$mine/share/doc/sheetfix-pathtime/$doc" ] || fail "the install put no $doc in place"
done
cmp -s "$mine/share/doc/sheetfix-pathtime/README.md" "$(dirname "$0")/../../docs/README.user.md" \
  || fail "the installed README is not the user's README"
# A file the user keeps in our folder of the other prefix.
echo 'my notes' >"$other/share/doc/sheetfix-pathtime/notes.txt"
other_before=$(listing "$other")

# The build's own install_manifest.txt now lists a package's /usr paths.
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
DESTDIR=$work/staged "$cmake" --install "$build" --prefix /usr >/dev/null 2>&1 || fail "a staged install failed"
# (The folder itself holds the JSON Schema of sheetfix --print.)
for name in install-manifest.txt uninstall.cmake; do
  [ ! -e "$work/staged/usr/share/sheetfix-pathtime/$name" ] \
    || fail "a staged install wrote an uninstall manifest ($name)"
done
dpkg-deb -c "$work"/cpack/*.deb | grep -E 'share/sheetfix-pathtime/(install-manifest.txt|uninstall.cmake)$' \
  && fail "the .deb carries an uninstall manifest"

uninstall "$mine" || { cat "$work/uninstall.log"; fail "the uninstall failed"; }
after=$(listing "$mine")
[ "$after" = "$before" ] || fail "the uninstall did not give the prefix back as it was:
$(diff <(echo "$before") <(echo "$after"))"
[ "$(listing "$other")" = "$other_before" ] || fail "uninstalling one prefix changed the other"

uninstall "$other" || { cat "$work/uninstall.log"; fail "the second uninstall failed"; }
left=$(cd "$other" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./share ./share/doc ./share/doc/sheetfix-pathtime ./share/doc/sheetfix-pathtime/notes.txt " ] \
  || fail "the second uninstall left: $left"

# Without a manifest nothing is removed.
mkdir -p "$work/bare/share/sheetfix-pathtime" && cp "$(dirname "$0")/../../cmake/uninstall.cmake" \
  "$work/bare/share/sheetfix-pathtime/" && echo x >"$work/bare/keep"
if uninstall "$work/bare"; then fail "an uninstall without a manifest succeeded"; fi
# (CMake wraps the message's lines.)
tr -s ' \n' '  ' <"$work/uninstall.log" | grep -q 'install-manifest.txt: not found; nothing removed' \
  || fail "an uninstall without a manifest said: $(cat "$work/uninstall.log")"
[ -f "$work/bare/keep" ] || fail "an uninstall without a manifest removed a file"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "ok: each prefix's uninstall removes what its installs put there and nothing else"
