#!/usr/bin/env bash
# wine_run_test.sh WINE_RUN
#
# The wrapper the Windows tests run under, with a stand-in for wine that
# plays each way a run can end: it tries again only after a run that ended
# silently with status 1 or 0 (wine lost its server: a test program always
# prints), and passes everything else on as it was.
set -euo pipefail
wrapper=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/wine-run-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The stand-in: fails to start (status 1, silent) as often as the file
# "silent" says, then prints "out" and "err" lines and exits with $2.
cat >"$work/wine" <<'STANDIN'
#!/usr/bin/env bash
count=$(cat "$(dirname "$0")/silent")
echo $((count - 1)) >"$(dirname "$0")/silent"
echo run >>"$(dirname "$0")/runs"
[ "$count" -gt 0 ] && exit 1
case $1 in
  quiet) ;;
  *) echo "out of $1"; echo "err of $1" >&2 ;;
esac
exit "$2"
STANDIN
chmod +x "$work/wine"

failures=0
# check NAME SILENT_STARTS ARG STATUS WANT_STATUS WANT_RUNS WANT_OUT WANT_ERR
# (WANT_ERR: an extended regular expression the whole of stderr matches)
check() {
  local name=$1 silent=$2 arg=$3 status=$4 wantStatus=$5 wantRuns=$6 wantOut=$7 wantErr=$8
  echo "$silent" >"$work/silent"
  : >"$work/runs"
  local got=0
  bash "$wrapper" "$work/wine" "$arg" "$status" >"$work/out" 2>"$work/err" || got=$?
  local runs
  runs=$(wc -l <"$work/runs")
  if [ "$got" != "$wantStatus" ] || [ "$runs" != "$wantRuns" ] ||
    [ "$(cat "$work/out")" != "$wantOut" ] || ! [[ $(cat "$work/err") =~ $wantErr ]]; then
    echo "FAILED: $name: status $got (want $wantStatus), runs $runs (want $wantRuns)"
    echo "  stdout: [$(cat "$work/out")] (want [$wantOut])"
    echo "  stderr: [$(cat "$work/err")] (want /$wantErr/)"
    failures=$((failures + 1))
  fi
}

check "a passing run" 0 t 0 0 1 "out of t" "^err of t$"
check "a failing test is not run again" 0 t 1 1 1 "out of t" "^err of t$"
check "another failing status" 0 t 3 3 1 "out of t" "^err of t$"
check "a silent status 0 is no pass" 0 quiet 0 1 3 "" \
  "^wine_run.sh: wine did not run quiet \(status 0, no output\); trying again
.*did not run quiet in 3 tries \(status 0, no output\)$"
check "a silent crash is not run again" 0 quiet 5 5 1 "" "^$"
check "one silent start failure, then the run" 1 t 0 0 2 "out of t" \
  "^wine_run.sh: wine did not run t \(status 1, no output\); trying again
err of t$"
check "two, then the run" 2 t 0 0 3 "out of t" "^wine_run.sh: .*trying again
wine_run.sh: .*trying again
err of t$"
check "a failing test after a start failure" 1 t 1 1 2 "out of t" "trying again
err of t$"
check "wine never starts" 5 t 0 1 3 "" "did not run t in 3 tries \(status 1, no output\)$"

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
