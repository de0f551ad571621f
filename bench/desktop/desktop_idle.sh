#!/usr/bin/env bash
# Idle cost of wcpanel as a user's desktop sees it, beside a bare Qt dialog started
# the same way in the same session (virtual X display, session bus, XEmbed tray):
# context switches and CPU time of all threads over windows of real time, first
# with wcpanel hidden behind its icon, then shown on its Status page (opened with a
# real click on the icon). wcpanel runs on its embedded default, the simulated
# 802.11g card of scenarios/default.json, associated.
#
#   desktop_idle.sh WCPANEL BARE_DIALOG [WINDOW_S] [SETTLE_S]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=desktop_session.sh
source "$here/desktop_session.sh"
wcpanel="$1"
bare="$2"
window="${3:-60}"
settle="${4:-10}"
caption="velmor Wireless LAN Configuration Utility"

work="$(mktemp -d)"
WC_PID="" BARE_PID=""
cleanup() {
  for p in $WC_PID $BARE_PID; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  stop_session
  rm -rf "$work"
}
trap cleanup EXIT

start_session tray
WCPANEL_HKCU="$work/hkcu.db" WCPANEL_HKLM="$work/hklm.db" "$wcpanel" >"$work/wcpanel.log" 2>&1 &
WC_PID=$!
BENCH_BARE_SHOW=normal "$bare" >"$work/bare.log" 2>&1 &
BARE_PID=$!
sleep "$settle"

# Two programs measured over the same window of real time.
measure() {
  local what=$1 a0 b0 a1 b1
  read -r -a a0 <<<"$(task_reading "$WC_PID")"
  read -r -a b0 <<<"$(task_reading "$BARE_PID")"
  sleep "$window"
  read -r -a a1 <<<"$(task_reading "$WC_PID")"
  read -r -a b1 <<<"$(task_reading "$BARE_PID")"
  awk -v what="$what" -v w="$window" \
      -v acs=$((a1[0] - a0[0])) -v avol=$((a1[1] - a0[1])) -v ans=$((a1[2] - a0[2])) -v ath="${a1[3]}" \
      -v bcs=$((b1[0] - b0[0])) -v bvol=$((b1[1] - b0[1])) -v bns=$((b1[2] - b0[2])) -v bth="${b1[3]}" '
    function ratio(x, y) { return y > 0 ? sprintf("%.1fx", x / y) : (x > 0 ? "inf (reference 0)" : "1x (both 0)") }
    BEGIN {
      printf "%s, %d s window\n", what, w
      printf "  %-18s %8.2f switches/s (%.2f voluntary)  CPU %.4f%%  %d threads\n", "wcpanel", acs / w, avol / w, ans / (w * 1e7), ath
      printf "  %-18s %8.2f switches/s (%.2f voluntary)  CPU %.4f%%  %d threads\n", "bare Qt dialog", bcs / w, bvol / w, bns / (w * 1e7), bth
      printf "  %-18s switches %s   CPU %s\n", "ratio", ratio(acs, bcs), ratio(ans, bns)
    }'
}

if window_viewable "$caption"; then
  echo "wcpanel's window is shown after start-up (no tray found?)" >&2
  exit 1
fi
measure "hidden (icon in the tray)"

# A left click on the icon, as a user opens the window: the tray panel sits at the
# top right and holds only this icon.
xdotool mousemove 1268 12 click 1
sleep 1
if ! window_viewable "$caption"; then
  echo "a click on the icon did not show wcpanel's window" >&2
  exit 1
fi
xdotool mousemove 10 1000
sleep "$settle"
measure "shown on the Status page"
