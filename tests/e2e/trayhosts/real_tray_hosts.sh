#!/usr/bin/env bash
# wcpanel's icon in a real desktop panel: the Xfce panel's status tray, a
# StatusNotifier host, under a private virtual X display and session bus. The
# panel starts after the program (a host that comes late) and is restarted; the
# icon appears, its tooltip follows the link, a left click opens the window, a
# right click opens the program's menu while the window is shown, and the menu's
# Exit ends the program.
#   real_tray_hosts.sh WCPANEL
# Exits 77 (skipped) when Xvfb, the panel, xdotool or dbus-send are not installed.
set -u
wcpanel="$1"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in Xvfb xfce4-panel xdotool xwininfo dbus-send dbus-launch; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# On a failure: what the program printed, and a picture of the screen where
# WC_TRAY_SCREENSHOT names a file (and ImageMagick's import is there).
fail() {
  echo "FAILED: $*"
  echo "  registered icons: $(items | tr '\n' ' ')"
  [ -f "$work/wcpanel.log" ] && sed 's/^/  wcpanel: /' "$work/wcpanel.log"
  [ -n "${WC_TRAY_SCREENSHOT:-}" ] && command -v import >/dev/null && import -window root "$WC_TRAY_SCREENSHOT"
  exit 1
}
# Polls a condition (a shell command) every 0.1 s for up to $1 seconds.
waitfor() {
  local limit=$(( $1 * 10 )); shift
  for _ in $(seq 1 "$limit"); do eval "$@" && return 0; sleep 0.1; done
  return 1
}

# shellcheck source=../../../scripts/session.sh
source "$here/../../../scripts/session.sh"
start_virtual_display 1024x768x24 || fail "no virtual display"
pids+=("$XVFB_PID")
# The panel's settings service is started by the bus, with the bus's environment:
# the private folders come first.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$here/xfce4-panel.xml" "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/"
start_session_bus
unset WCPANEL_HKCU WCPANEL_HKLM WCPANEL_SCENARIO WCPANEL_DRIVER_SOCKET WCPANEL_OS

items() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:RegisteredStatusNotifierItems 2>/dev/null | grep -o '"[^"]*"' | tr -d '"'
}
panel=""
start_panel() {
  xfce4-panel --disable-wm-check >"$work/panel.log" 2>&1 &
  panel=$!
  pids+=($panel)
}
visible_windows() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | sort; }
main_window_shown() { xdotool search --onlyvisible --pid "$app" --name "Wireless LAN Configuration Utility" >/dev/null 2>&1; }
# The icon is the first thing in the tray, at the panel's left end.
icon_x=14
icon_y=15

# The program first, the host later.
QT_QPA_PLATFORM=xcb "$wcpanel" >"$work/wcpanel.log" 2>&1 &
app=$!
pids+=($app)
sleep 1
kill -0 "$app" 2>/dev/null || fail "wcpanel did not start"
start_panel
waitfor 60 '[ -n "$(items)" ]' || fail "the icon never reached the panel that started after the program: $(cat "$work/panel.log")"
echo "ok: the icon reached a host that started late"

# The latest registration is the icon's (one made before the host was seen is made again).
service_of_icon() { items | tail -n 1 | sed 's#/.*##'; }
tooltip() {
  dbus-send --session --print-reply --dest="$(service_of_icon)" /StatusNotifierItem org.freedesktop.DBus.Properties.Get \
    string:org.kde.StatusNotifierItem string:ToolTip 2>/dev/null
}
waitfor 40 'tooltip | grep -q "Connect to: velmor-home"' || fail "the tooltip never showed the link: $(tooltip)"
echo "ok: the tooltip follows the link"

# Started while no tray was there, the program kept its window open.
waitfor 20 main_window_shown || fail "the window was not kept open while no tray was there"
waitfor 20 '[ -n "$(xdotool search --onlyvisible --pid "$panel" 2>/dev/null)" ]' || fail "the panel never showed"
sleep 1

# The top-level windows that are mapped (a host's menu is an override-redirect
# window of its own, without a process id for xdotool to search by).
mapped_windows() {
  xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}' | while read -r w; do
    xwininfo -id "$w" 2>/dev/null | grep -q "Map State: IsViewable" && echo "$w"
  done | sort
}
# Opens the icon's menu; sets X, Y, WIDTH, HEIGHT to the menu window's geometry.
open_menu() {
  local before w
  before="$(mapped_windows)"
  xdotool mousemove "$icon_x" "$icon_y" click 3
  waitfor 20 '[ -n "$(comm -13 <(echo "$before") <(mapped_windows))" ]' || return 1
  w="$(comm -13 <(echo "$before") <(mapped_windows) | tail -n 1)"
  eval "$(xdotool getwindowgeometry --shell "$((w))")"
}
# The menu's items from the bottom: Exit, Minimize, Open (one row is 25 pixels).
choose_from_bottom() { xdotool mousemove $((X + 30)) $((Y + HEIGHT - 14 - 25 * $1)) click 1; }

open_menu || fail "a right click opened no menu"
# The panel's own menu has no Exit; the program's ends with it. The menu is
# read from the icon's current registration: an icon registered before the
# host was seen registers again, so its bus name is looked up each time.
menu_layout() {
  local service menu_path
  service="$(service_of_icon)"
  [ -n "$service" ] || return 1
  menu_path="$(dbus-send --session --print-reply --dest="$service" /StatusNotifierItem \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem string:Menu 2>/dev/null | grep -o '"/[^"]*"' | tr -d '"')"
  [ -n "$menu_path" ] || return 1
  dbus-send --session --print-reply --dest="$service" "$menu_path" com.canonical.dbusmenu.GetLayout \
    int32:0 int32:-1 array:string: 2>/dev/null
}
waitfor 10 'menu_layout | grep -q -E "\"_?Exit\""' || fail "the menu the panel shows is not the program's: $(menu_layout)"
main_window_shown || fail "the window went away when the menu opened"
echo "ok: a right click opens the program's menu while the window is shown"
choose_from_bottom 1
waitfor 20 '! main_window_shown' || fail "Minimize in the menu did not hide the window"
echo "ok: Minimize in the menu hides the window"

xdotool mousemove "$icon_x" "$icon_y" click 1
waitfor 20 main_window_shown || fail "a left click on the icon did not open the window"
echo "ok: a left click opens the window"

# The host goes away and comes back: the icon follows.
kill "$panel"
wait "$panel" 2>/dev/null
waitfor 20 '[ -z "$(items)" ]' || true
start_panel
waitfor 60 '[ -n "$(items)" ]' || fail "the icon did not come back to the restarted panel: $(cat "$work/panel.log")"
echo "ok: the icon survives the panel's restart"
waitfor 20 '[ -n "$(xdotool search --onlyvisible --pid "$panel" 2>/dev/null)" ]' || fail "the restarted panel never showed"
sleep 1

# Exit from the menu ends the program.
open_menu || fail "a right click after the restart opened no menu"
choose_from_bottom 0
waitfor 30 '! kill -0 "$app" 2>/dev/null' || fail "Exit in the panel's menu did not end the program"
echo "ok: Exit in the menu ends the program"
echo "real tray host: all checks passed"
