# Sourced by the scripts that need an X server of their own (the end-to-end
# test, the screenshot, the start-up benchmark).
#
# start_private_xvfb <work directory>
#   Starts Xvfb on a display it picks itself (-displayfd, so two runs never
#   race for one), waits until it accepts clients, and exports DISPLAY,
#   QT_QPA_PLATFORM=xcb, and a private XDG_RUNTIME_DIR and XDG_CONFIG_HOME
#   under the work directory (so the window starts from its default settings
#   and never touches the user's). Returns 1, with Xvfb's log on stderr, when it does not start.
# stop_private_xvfb
#   Stops the program under test (its pid in app_pid, when the caller set
#   one) and the X server, and waits for both; safe to call when neither
#   started.

xvfb_pid=
app_pid=

start_private_xvfb() {
  local work=$1
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local _
  for _ in $(seq 1200); do
    grep -qx '[0-9][0-9]*' "$work/display" 2>/dev/null && break
    sleep 0.05
  done
  if ! grep -qx '[0-9][0-9]*' "$work/display"; then
    cat "$work/xvfb.log" >&2
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$(tr -d '\n' <"$work/display")"
  export QT_QPA_PLATFORM=xcb
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  export XDG_CONFIG_HOME="$work/config"
  mkdir -p "$XDG_CONFIG_HOME"
}

stop_private_xvfb() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
