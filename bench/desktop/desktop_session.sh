# Shared by the desktop benchmarks (sourced): a desktop as a user's would look to
# the program, started the same way for every program measured. A virtual X
# display on a number the server picks itself, a private session bus and a real
# XEmbed tray (trayer). stop_session ends exactly what start_session started.

# shellcheck source=../../scripts/session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/session.sh"

start_session() {
  start_virtual_display
  SESSION_XVFB_PID=$XVFB_PID
  start_session_bus
  SESSION_DBUS_PID=$DBUS_SESSION_BUS_PID
  SESSION_TRAYER_PID=""
  if [ "${1:-tray}" = tray ]; then
    trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
    SESSION_TRAYER_PID=$!
    for _ in $(seq 1 100); do
      xwininfo -root -tree 2>/dev/null | grep -q '("panel" "trayer")' && break
      sleep 0.1
    done
    sleep 0.5
  fi
  export QT_QPA_PLATFORM=xcb
}

stop_session() {
  local p
  for p in ${SESSION_TRAYER_PID:-} ${SESSION_XVFB_PID:-}; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  [ -n "${SESSION_DBUS_PID:-}" ] && kill "$SESSION_DBUS_PID" 2>/dev/null || true
  SESSION_TRAYER_PID="" SESSION_DBUS_PID="" SESSION_XVFB_PID=""
}

# All threads of a process: "context-switches voluntary-switches cpu-ns threads".
# Context switches from each /proc/PID/task/TID/status, CPU time from each
# task's schedstat (nanoseconds on a CPU).
task_reading() {
  local pid=$1 cs=0 vol=0 ns=0 n=0 t v nv run
  for t in /proc/"$pid"/task/*; do
    [ -r "$t/status" ] || continue
    v=$(awk '/^voluntary_ctxt_switches:/{print $2}' "$t/status" 2>/dev/null || echo 0)
    nv=$(awk '/^nonvoluntary_ctxt_switches:/{print $2}' "$t/status" 2>/dev/null || echo 0)
    run=$(awk '{print $1}' "$t/schedstat" 2>/dev/null || echo 0)
    cs=$((cs + ${v:-0} + ${nv:-0}))
    vol=$((vol + ${v:-0}))
    ns=$((ns + ${run:-0}))
    n=$((n + 1))
  done
  echo "$cs $vol $ns $n"
}

# Whether the top-level window named $1 is mapped (viewable).
window_viewable() {
  local id
  id=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$1\"" | head -n 1 | awk '{print $1}')
  [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"
}
