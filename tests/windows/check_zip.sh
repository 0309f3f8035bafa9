#!/usr/bin/env bash
# Builds the Windows ZIP, unpacks it into a fresh folder and runs both
# programs from there under wine, piped.
set -euo pipefail
build=$1
cpack=$2
version=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && "$cpack" -G ZIP -B "$work/out" >/dev/null)
zip="$work/out/sheetfix-pathtime-$version-win64.zip"
[ -f "$zip" ] || { echo "no $zip"; exit 1; }
(cd "$work" && cmake -E tar xf "$zip")
root="$work/sheetfix-pathtime-$version-win64"
for file in sheetfix.exe pathtime.exe README.md LICENSE examples/HERO.vok examples/characters.txt; do
  [ -f "$root/$file" ] || { echo "the ZIP lacks $file"; exit 1; }
done
echo "ok: both programs, README, LICENSE and the samples"

cd "$root/examples"
timeout 120 wine ../pathtime.exe </dev/null | grep -q "Time to do one path-search:"
echo "ok: pathtime.exe prints its timing line"
printf 'HERO\r\nstr 17\r\n\r\n' | timeout 120 wine ../sheetfix.exe | grep -q "Saving HERO.vok"
[ "$(ls -A | tr '\n' ' ')" = "BIGLISTS.vok HERO.vok VETERAN.vok characters.txt " ]
echo "ok: sheetfix.exe edits a sample and leaves nothing beside it"
