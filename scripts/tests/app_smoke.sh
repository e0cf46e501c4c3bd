#!/usr/bin/env bash
# The README's run command as a new user meets it: scripts/run on a private
# display with a window manager, private folders and the test run's sound
# server. Fails unless the first-run consent dialog comes up in front of the
# main window, Agree leads to the main window, and Quit from the application
# menu ends the application. Screenshots are kept in build/app-smoke/.
set -euo pipefail
cd "$(dirname "$0")/../.."

OUT=build/app-smoke
rm -rf "$OUT"
mkdir -p "$OUT"
WORK=$(mktemp -d /tmp/kr-app-smoke.XXXXXX)
DISPLAY_PID="" WM_PID="" APP_PID=""
cleanup() {
  for pid in "$APP_PID" "$WM_PID" "$DISPLAY_PID"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "app smoke: $*"
  import -display "$DISPLAY" -window root "$OUT/failed.png" 2>/dev/null || true
  echo "--- what the application printed"
  cat "$WORK/app.log" 2>/dev/null || true
  exit 1
}

# A private X server: it picks a free number itself and writes it once ready.
mkfifo "$WORK/displayfd"
Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp \
  3>"$WORK/displayfd" >"$WORK/xvfb.log" 2>&1 &
DISPLAY_PID=$!
number=""
read -r -t 60 number <"$WORK/displayfd" || true
[ -n "$number" ] || { cat "$WORK/xvfb.log"; echo "app smoke: no X server"; exit 1; }
export DISPLAY=":$number"
openbox --config-file /dev/null >"$WORK/openbox.log" 2>&1 &
WM_PID=$!

for name in XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME; do
  mkdir -p "$WORK/$name"
  export "$name=$WORK/$name"
done
# A single-instance lock of its own; the sound server is still found through
# PULSE_RUNTIME_PATH.
mkdir -m 700 "$WORK/runtime"
export XDG_RUNTIME_DIR="$WORK/runtime"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

start=$SECONDS
bash scripts/run </dev/null >"$WORK/app.log" 2>&1 &
APP_PID=$!

# wait_for <seconds> <command...>: true once the command succeeds.
wait_for() {
  local limit=$1
  shift
  local until=$((SECONDS + limit))
  while [ $SECONDS -lt $until ]; do
    if "$@" >/dev/null 2>&1; then return 0; fi
    kill -0 "$APP_PID" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
window_named() { xdotool search --onlyvisible --name "^$1\$" | head -n 1 | grep -q .; }
active_is() { [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ]; }

wait_for 600 window_named "Welcome to Kestrel Room" ||
  fail "the consent dialog did not show"
echo "app smoke: the first window showed $((SECONDS - start)) s after scripts/run started"
wait_for 30 active_is "Welcome to Kestrel Room" ||
  fail "the consent dialog is not the active window ($(xdotool getactivewindow getwindowname))"
sleep 1
import -window root "$OUT/consent.png"
# Agree is the default button.
xdotool key --clearmodifiers Return
wait_for 30 bash -c '! xdotool search --onlyvisible --name "^Welcome to Kestrel Room$"' ||
  fail "Agree did not close the consent dialog"
wait_for 30 window_named "Kestrel Room" || fail "the main window did not show"
# The tray's panel has the same name where there is no tray; the main window
# is the larger.
main="" largest=0
for window in $(xdotool search --onlyvisible --name "^Kestrel Room$"); do
  eval "$(xdotool getwindowgeometry --shell "$window")"
  if [ $((WIDTH * HEIGHT)) -gt "$largest" ]; then main=$window largest=$((WIDTH * HEIGHT)); fi
done
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
sleep 1
import -window root "$OUT/main-window.png"

# Quit from the application menu, the menu bar's first: it opens with a click,
# and Up from no item chooses its last, "Quit Kestrel Room".
xdotool mousemove --window "$main" 30 10 click 1
sleep 1
import -window root "$OUT/application-menu.png"
xdotool key Up Return
for _ in $(seq 1 150); do
  kill -0 "$APP_PID" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$APP_PID" 2>/dev/null; then fail "Quit from the menu did not end the application"; fi
status=0
wait "$APP_PID" || status=$?
APP_PID=""
[ "$status" -eq 0 ] || fail "the application ended with status $status"
echo "app smoke: passed (screenshots in $OUT)"
