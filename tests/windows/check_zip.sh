#!/usr/bin/env bash
# Builds the Windows ZIP, checks what it holds (the programs, the documents
# as CRLF text files, the samples), unpacks it into a fresh folder and runs
# both programs from there under wine, piped, and the examples --help gives
# in Command Prompt.
set -euo pipefail
build=$1
root=$2  # sheetfix-pathtime-<version>-win64

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target zip >/dev/null
zip="$build/$root.zip"
[ -f "$zip" ] || { echo "no $zip"; exit 1; }
(cd "$work" && cmake -E tar xf "$zip")

# Exactly these entries, and no others.
want="$root/CHANGELOG.txt
$root/LICENSE.txt
$root/README.txt
$root/character-file.txt
$root/character.schema.json
$root/examples/BIGLISTS.vok
$root/examples/HERO.vok
$root/examples/VETERAN.vok
$root/examples/characters.txt
$root/pathtime-json.txt
$root/pathtime.exe
$root/pathtime.txt
$root/sheetfix.exe
$root/sheetfix.txt"
got=$(cd "$work" && find "$root" -type f | LC_ALL=C sort)
[ "$got" = "$want" ] || { echo "the ZIP holds:"; echo "$got"; echo "want:"; echo "$want"; exit 1; }
echo "ok: both programs, the documents and the samples"

# Every line of every text file ends in CRLF, and the last line has an end.
for file in "$work/$root"/*.txt "$work/$root/examples/characters.txt"; do
  name=${file#"$work/"}
  [ -s "$file" ] || { echo "$name is empty"; exit 1; }
  bare=$(tr -d '\r' <"$file" | wc -l)
  crlf=$(grep -c $'\r$' "$file" || true)
  [ "$bare" -eq "$crlf" ] || { echo "$name: $crlf of $bare lines end in CRLF"; exit 1; }
  if grep -q $'\r.' "$file" || [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" != '\r\n' ]; then
    echo "$name has a stray CR or no line end at its end"; exit 1
  fi
done
grep -q "EXIT STATUS" "$work/$root/sheetfix.txt" || { echo "sheetfix.txt is not the manual page"; exit 1; }
if grep -q $'\b' "$work/$root/sheetfix.txt" "$work/$root/pathtime.txt"; then
  echo "the manual pages hold overstrikes"; exit 1
fi
grep -q "Permission is hereby granted" "$work/$root/LICENSE.txt" || { echo "LICENSE.txt lacks the licence"; exit 1; }
echo "ok: the text files end their lines in CRLF"

cd "$work/$root/examples"
timeout 120 wine ../pathtime.exe </dev/null | grep -q "Time to do one path-search:"
echo "ok: pathtime.exe prints its timing line"
printf 'HERO\r\nstr 17\r\n\r\n' | timeout 120 wine ../sheetfix.exe | grep -q "Saving HERO.vok"
[ "$(ls -A | tr '\n' ' ')" = "BIGLISTS.vok HERO.vok VETERAN.vok characters.txt " ]
echo "ok: sheetfix.exe edits a sample and leaves nothing beside it"

# The examples of --help, run as written in Command Prompt.
help=$(timeout 120 wine ../sheetfix.exe --help </dev/null)
for example in 'type keys.txt | sheetfix.exe HERO' 'sheetfix.exe --print HERO > HERO.json' 'See sheetfix.txt.'; do
  grep -qF -- "$example" <<<"$help" || { echo "--help lacks: $example"; exit 1; }
done
if grep -qE "printf|<\(|\| *jq|sheetfix\(1\)" <<<"$help"; then echo "--help shows POSIX shell examples"; exit 1; fi
mkdir "$work/cmd" && cp HERO.vok "$work/cmd/" && cd "$work/cmd"
printf 'dex 25\r\n\r\n' >keys.txt
timeout 120 wine cmd /c 'type keys.txt | ..\'"$root"'\sheetfix.exe HERO' </dev/null | grep -q "Saving HERO.vok"
timeout 120 wine cmd /c '..\'"$root"'\sheetfix.exe --print HERO > HERO.json' </dev/null
grep -q '"Dex": 25' HERO.json || { echo "HERO.json: $(head -c 200 HERO.json)"; exit 1; }
timeout 120 wine cmd /c '..\'"$root"'\sheetfix.exe --apply HERO.json HERO' </dev/null >/dev/null \
  || { echo "--apply HERO.json HERO failed in Command Prompt"; exit 1; }
echo "ok: the examples of --help work in Command Prompt"
