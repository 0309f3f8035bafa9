#!/usr/bin/env bash
# The README's examples, run as written and in order, in a fresh folder laid
# out as the repository root after the build (the sample characters in
# examples/, the programs in build/bin/), all in one shell, so that what one
# example leaves (a folder, PATH, an edited file) is what the next finds.
#
# A command is a line of an indented block in a section of examples; fenced
# blocks are synopses and sample output, never run. Each command must end
# with status 0 unless the table of claims below says otherwise, and the
# table holds what the text around a command says it does.
#
# usage: readme_examples.sh SOURCE_DIR BIN_DIR HAVE_JSON(1|0)
set -o pipefail

t_source=${1:?usage: readme_examples.sh SOURCE_DIR BIN_DIR HAVE_JSON}
t_bin=${2:?}
t_have_json=${3:-1}
t_readme=$t_source/README.md

# The sections whose indented blocks are examples, and those whose are not,
# with why. A block in any other section fails the test until it is placed.
t_example_sections=(
  "Running the examples"
  "Options of pathtime"
  "Try sheetfix on a sample character"
  "Options of sheetfix"
  "Editing every field"
  "Backups"
  "In a terminal and in a pipe"
)
t_other_sections=(
  "Build and run"                  # the build itself; CI runs these two commands
  "Install, package and manuals"   # the package and uninstall tests
  "Windows"                        # Command Prompt; the Windows tests
  "Layout"                         # tools for developers
)

# Claims: claim COMMAND INPUT STATUS CHECK: the command exactly as the
# README writes it, its standard input (printf's form), its status, and a
# check run after it (the command's output is in $t_out, the folder's files
# as they were before it in $t_before/). With pipefail on, a check reads a
# pipe to its end: grep -q would stop early and fail the writer now and then.
declare -A t_inputs t_statuses t_checks
claim() { t_inputs[$1]=$2; t_statuses[$1]=$3; t_checks[$1]=$4; }

claim 'sheetfix' 'HERO\ndex 25\n\n' 0 \
  'grep -q "Dex: 25" "$t_out" && sheetfix --print HERO | grep "\"Dex\": 25," >/dev/null'
claim "printf 'dex 25\\n\\n' | sheetfix HERO" '' 0 'grep -q "Saving HERO.vok" "$t_out"'
claim 'pathtime --stats' '' 0 \
  'grep -q "^ *30 searches: min .*, median .*, mean .*, max .*, sd " "$t_out"'
claim 'pathtime --json --repeat=1000 | jq .stats' '' 0 'grep -q "\"searches\": 30000," "$t_out"'
claim 'pathtime --json | jq .seed         # 45296.27, say' '' 0 \
  'grep -qxE "[0-9]+(\.[0-9]+)?" "$t_out"'
# The same seed, the same screens (all but the time line).
claim 'pathtime --seed=45296.27           # that run'"'"'s dungeon and searches again' '' 0 \
  'diff <(pathtime --seed=45296.27 | grep -v "Time to do") <(grep -v "Time to do" "$t_out") >/dev/null'
claim 'pathtime --json --seed=100 --repeat=200 > a.json' '' 0 \
  'grep -q "\"stats\": {\"searches\": 6000," a.json'
claim 'pathtime --seed=100 --repeat=200 --warmup=20 --compare=a.json' '' 0 \
  'grep -qE "^ vs a\.json: [0-9.]+x \([0-9.]+-[0-9.]+\), p[<=][0-9.]+, (faster|slower|no difference)$" "$t_out"'
claim "sheetfix --print HERO | jq '.Name, .Dex'" '' 0 '[ "$(sed -n 2p "$t_out")" = 25 ]'
# diff's status 1: the two characters differ.
claim 'diff <(sheetfix --print HERO) <(sheetfix --print VETERAN)' '' 1 \
  'grep -q "^< .*\"Name\"" "$t_out"'
claim "sheetfix --print VETERAN | jq '.list1Values[0][3] = 99' | sheetfix --apply - VETERAN" '' 0 \
  '[ "$(sheetfix --print VETERAN | jq ".list1Values[0][3]")" = 99 ]'
claim 'sheetfix --backup HERO                       # HERO.vok~ holds HERO.vok as it was' '' 0 \
  'cmp -s HERO.vok~ "$t_before/HERO.vok"'
claim 'sheetfix --backup=numbered HERO              # HERO.vok.~1~, next time HERO.vok.~2~, ...' \
  '' 0 'cmp -s HERO.vok.~1~ "$t_before/HERO.vok" && [ ! -e HERO.vok.~2~ ]'
claim 'sheetfix --backup=simple --suffix=.orig HERO # HERO.vok.orig' '' 0 \
  'cmp -s HERO.vok.orig "$t_before/HERO.vok" && [ ! -e HERO.vok.~2~ ]'
claim "sheetfix --set Dex=25 --set 'Name=\"Conan\"' HERO" '' 0 \
  'sheetfix --print HERO | grep -c "^  \"\(Dex\": 25\|Name\": \"Conan\"\)," | grep -qx 2'
claim "sheetfix --set list1Count=6 --set 'list1Names[5]=\"Rope\"' VETERAN" '' 0 \
  '[ "$(sheetfix --print VETERAN | jq -c ".list1Count, .list1Names[5], (.list1Values | length)")" = "$(printf "6\n\"Rope\"\n6")" ]'
claim "printf 'HERO\\ndex 25\\n\\n' | sheetfix" '' 0 'grep -q "Dex: 25" "$t_out"'
claim "printf 'HERO\\nstrength 10\\n\\n' | sheetfix 2>&1 >/dev/null" '' 0 \
  '[ "$(cat "$t_out")" = "sheetfix: standard input, line 2: '"'"'strength 10'"'"': Illegal stat name" ]'

t_failures=0
t_fail() { echo "FAIL: $*"; t_failures=$((t_failures + 1)); }

t_work=$(mktemp -d)
trap 'rm -rf "$t_work"' EXIT

# --- the blocks: "section<TAB>line" for each line of an indented block ------
awk '
  /^```/ { fenced = !fenced; next }
  fenced { next }
  /^#+ / { section = $0; sub(/^#+ /, "", section); blank = 1; next }
  /^ *$/ { if (inblock) inblock = 0; blank = 1; next }
  /^    / && (blank || inblock) {
    if (!inblock) { indent = match($0, /[^ ]/) - 1 }
    inblock = 1; blank = 0
    print section "\t" substr($0, indent + 1)
    next
  }
  { blank = 0; inblock = 0 }
' "$t_readme" >"$t_work/blocks"

in_list() {  # in_list WORD ITEM...
  local word=$1 item
  shift
  for item; do [ "$item" = "$word" ] && return 0; done
  return 1
}

: >"$t_work/commands"
while IFS=$'\t' read -r t_section t_line; do
  if in_list "$t_section" "${t_example_sections[@]}"; then
    printf '%s\n' "$t_line" >>"$t_work/commands"
  elif ! in_list "$t_section" "${t_other_sections[@]}"; then
    t_fail "README section '$t_section' has a command block; list it as examples or not in $0"
  fi
done <"$t_work/blocks"

# A claim whose command the README no longer has is a claim no longer checked.
for t_command in "${!t_inputs[@]}"; do
  grep -qxF -- "$t_command" "$t_work/commands" || t_fail "the README no longer has: $t_command"
done

# --- the fresh folder ---------------------------------------------------------
mkdir -p "$t_work/repo/examples" "$t_work/repo/build" "$t_work/tmp" "$t_work/home"
cp "$t_source"/examples/* "$t_work/repo/examples/"
ln -s "$t_bin" "$t_work/repo/build/bin"
export TMPDIR=$t_work/tmp HOME=$t_work/home LC_ALL=C.UTF-8
unset VERSION_CONTROL SIMPLE_BACKUP_SUFFIX NO_COLOR
t_before=$t_work/before
t_out=$t_work/out
t_have_jq=0
command -v jq >/dev/null && t_have_jq=1
cd "$t_work/repo" || exit 1

t_run=0
while IFS= read -r t_command <&3; do
  [[ $t_command == '#'* ]] && continue  # a comment, such as the output the line above gives
  if [[ $t_command == *jq* && $t_have_jq == 0 ]]; then
    echo "skipped (no jq): $t_command"
    continue
  fi
  if [[ $t_command == *--apply* && $t_have_json == 0 ]]; then
    echo "skipped (built without --apply): $t_command"
    continue
  fi
  if [[ $t_command == *--compare* && $t_have_json == 0 ]]; then
    echo "skipped (built without --compare): $t_command"
    continue
  fi
  t_input=${t_inputs[$t_command]-} t_status=${t_statuses[$t_command]-0}
  t_check=${t_checks[$t_command]-}
  rm -rf "$t_before" && mkdir "$t_before" && cp -p ./* "$t_before/" 2>/dev/null
  # The command as written, in this shell.
  eval "$t_command" < <(printf "$t_input") >"$t_out" 2>&1
  t_got=$?
  t_run=$((t_run + 1))
  if [ "$t_got" != "$t_status" ]; then
    t_fail "'$t_command' ended with status $t_got, not $t_status:"
    head -n 20 "$t_out" | sed 's/^/  /'
  elif [ -n "$t_check" ] && ! eval "$t_check" </dev/null; then
    t_fail "'$t_command' did not do what the README says ($t_check):"
    head -n 20 "$t_out" | sed 's/^/  /'
  else
    echo "ok: $t_command"
  fi
done 3<"$t_work/commands"

[ "$t_run" -gt 0 ] || t_fail "no example ran"
if [ "$t_failures" -ne 0 ]; then
  echo "$t_failures check(s) failed"
  exit 1
fi
echo "all $t_run examples ran as written"
