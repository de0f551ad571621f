# Shared by the scripts that need a desktop of their own (sourced): a virtual X
# display on a display number the server picks itself (so it never meets another
# X server on this machine) and a private session bus.

# start_virtual_display [WIDTHxHEIGHTxDEPTH]: starts Xvfb, exports DISPLAY and
# sets XVFB_PID. Returns 1 (and stops the server) when no display came up in
# 10 s; waits up to 5 s more for the server to answer where xdpyinfo is there.
start_virtual_display() {
  local geometry="${1:-1280x1024x24}" displayfile
  displayfile="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -s "$displayfile" ] && break
    sleep 0.1
  done
  if [ ! -s "$displayfile" ]; then
    rm -f "$displayfile"
    kill "$XVFB_PID" 2>/dev/null || true
    echo "no virtual display" >&2
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$displayfile")"
  rm -f "$displayfile"
  if command -v xdpyinfo >/dev/null; then
    for _ in $(seq 1 50); do
      xdpyinfo >/dev/null 2>&1 && break
      sleep 0.1
    done
  fi
  return 0
}

# start_session_bus: a private session bus with the environment as it is now;
# exports DBUS_SESSION_BUS_ADDRESS and DBUS_SESSION_BUS_PID.
start_session_bus() {
  eval "$(dbus-launch --sh-syntax)"
  export DBUS_SESSION_BUS_ADDRESS DBUS_SESSION_BUS_PID
}
