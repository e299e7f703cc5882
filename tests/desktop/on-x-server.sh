#!/usr/bin/env bash
# on-x-server.sh COMMAND [ARGS...]: runs COMMAND on a private X server (Xvfb, 1024 x 768 x 24)
# under a window manager (openbox), the way a desktop user's programs run: windows are mapped,
# framed, focused and exposed by the window manager, and input comes from the X server. The
# server and the window manager are stopped afterwards; the exit status is COMMAND's.
set -euo pipefail

for tool in Xvfb openbox xprop xdotool; do
  command -v "$tool" >/dev/null || { echo "on-x-server: $tool is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
done

scratch=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the file.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $scratch/display ]] && break; sleep 0.1; done
[[ -s $scratch/display ]] || { echo "on-x-server: Xvfb did not start:" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(tr -d '[:space:]' <"$scratch/display")

mkdir -m 700 "$scratch/runtime" "$scratch/config"
export XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config
openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
pids+=($!)
# The window manager is up once it has claimed the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  { echo "on-x-server: openbox did not start:" >&2; cat "$scratch/openbox.log" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"
