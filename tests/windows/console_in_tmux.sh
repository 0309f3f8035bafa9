#!/usr/bin/env bash
# The Win32 console layer in a real console: wine inside an 80 x 25 tmux
# session of its own, in a fresh folder holding the sample HERO.vok.
#   cells: consoleprobe draws and reads the cells back (ReadConsoleOutputW);
#          passes when its report says PASS.
#   sheet: sheetfix.exe is given HERO and Enter by tmux; the pane must show
#          the character sheet as in hero_sheet.txt, and after Enter the
#          save must leave only HERO.vok, changed.
set -euo pipefail
bin=$1
source=$2
mode=$3

work=$(mktemp -d)
socket="spt-wine-$mode-$$"
cleanup() {
  tmux -L "$socket" kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$source/examples/HERO.vok" "$work/"
pane() { tmux -L "$socket" capture-pane -p; }
# Waits up to $2 seconds for the pane to show $1.
await() {
  for _ in $(seq 1 $(($2 * 4))); do
    if pane | grep -qF -- "$1"; then return 0; fi
    sleep 0.25
  done
  echo "the pane never showed '$1'; it showed:"
  pane
  return 1
}

blank() { [ -z "$(pane | tr -d ' \n')" ]; }
# Runs the wine command line $1 in the pane, its status into "status".
# Now and then, under load, wine fails to start the program: it ends with
# status 1 before anything is drawn. Only then is it started again, at
# most twice more; a program that drew or ended otherwise is left as it is.
start() {
  for try in 1 2 3; do
    rm -f "$work/status"
    tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -c "$work" \
      "timeout --foreground 150 $1; echo \$? > status; sleep 30"
    for _ in $(seq 1 240); do
      if [ -s "$work/status" ] || ! blank; then break; fi
      sleep 0.25
    done
    if ! { [ "$(cat "$work/status" 2>/dev/null)" = 1 ] && blank; }; then return 0; fi
    tmux -L "$socket" kill-server >/dev/null 2>&1 || true
    echo "wine did not start $1 (status 1, nothing drawn; try $try of 3)"
  done
  return 1
}

case "$mode" in
  cells)
    start "wine '$bin/consoleprobe.exe' cells cells.report"
    for _ in $(seq 1 180); do
      [ -f "$work/status" ] && break
      sleep 1
    done
    if [ ! -f "$work/cells.report" ]; then
      echo "consoleprobe wrote no report; the pane showed:"
      pane
      exit 1
    fi
    cat "$work/cells.report"
    [ "$(tr -d '\r' < "$work/cells.report")" = "PASS" ]
    ;;
  sheet)
    start "wine '$bin/sheetfix.exe'"
    await "Enter filename to alter (.vok assumed):" 60
    # Keys sent before the program reads the console are lost: the name is
    # sent again until the prompt shows it.
    typed=no
    for _ in 1 2 3 4 5; do
      tmux -L "$socket" send-keys HERO
      if await "Enter filename to alter (.vok assumed):HERO" 10 >/dev/null; then
        typed=yes
        break
      fi
    done
    [ "$typed" = yes ] || await "Enter filename to alter (.vok assumed):HERO" 1
    tmux -L "$socket" send-keys Enter
    await "Simply hitting Enter will end" 30
    # The sheet is drawn in more than one frame: its last row comes last.
    for _ in $(seq 1 120); do
      if diff -q <(pane) "$source/tests/windows/hero_sheet.txt" >/dev/null; then break; fi
      sleep 0.25
    done
    if ! diff <(pane) "$source/tests/windows/hero_sheet.txt"; then
      echo "the sheet differs from tests/windows/hero_sheet.txt"
      exit 1
    fi
    tmux -L "$socket" send-keys Enter
    for _ in $(seq 1 120); do
      [ -f "$work/status" ] && break
      sleep 0.25
    done
    pane | grep -q "^         Saving HERO.vok$"
    [ "$(cat "$work/status")" = 0 ]
    [ "$(ls -A "$work" | sort | tr '\n' ' ')" = "HERO.vok status " ]
    ! cmp -s "$work/HERO.vok" "$source/examples/HERO.vok"
    echo PASS
    ;;
esac
