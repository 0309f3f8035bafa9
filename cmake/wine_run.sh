#!/usr/bin/env bash
# wine_run.sh WINE PROGRAM [ARGUMENT...]
#
# Runs a cross-built test program under wine for CTest (the toolchain's
# emulator). Now and then, on a loaded machine, wine loses its server: while
# it starts the program it ends with status 1, and once the program has
# started with status 0, either way before anything was printed. A test
# program always prints something (its tests, or the list of them), so a
# silent status 0 is no pass: such a run, and only such a run, is tried
# again, at most twice, and a failure if it never runs. A program that ran
# keeps its own status and output, whatever they are, so a failing test
# fails at once. Both streams pass through as they come.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: wine_run.sh WINE PROGRAM [ARGUMENT...]" >&2
  exit 2
fi
wine=$1
shift

seen=$(mktemp -d "${TMPDIR:-/tmp}/spt-wine-run.XXXXXX") || exit 1
trap 'rm -rf "$seen"' EXIT

tries=3
for ((try = 1; ; try++)); do
  # The program's standard error through one tee, its standard output
  # through another: each stream stays a pipe and stays apart, and each is
  # kept to tell whether anything came.
  { { "$wine" "$@" 2>&1 >&3 3>&- | tee "$seen/err" >&2 3>&-; } 3>&1 | tee "$seen/out"; }
  status=$?
  if { [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; } || [ -s "$seen/out" ] || [ -s "$seen/err" ]; then
    exit "$status"
  fi
  if [ "$try" -ge "$tries" ]; then
    echo "wine_run.sh: wine did not run $1 in $tries tries (status $status, no output)" >&2
    exit 1
  fi
  echo "wine_run.sh: wine did not run $1 (status $status, no output); trying again" >&2
done
