#!/usr/bin/env bash
# Start-up of wcpanel from an installed tree (cmake --install of BUILD into a
# scratch prefix) to its icon embedded in a real XEmbed tray (trayer), beside
# start-up to its main window existing, in the same rounds.
#   installed_startup.sh HARNESS BUILD_DIR [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=desktop_session.sh
source "$here/desktop_session.sh"
harness="$1"
build="$2"
rounds="${3:-20}"
work="$(mktemp -d)"
trap 'stop_session; rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
start_session tray
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
unset WCPANEL_HKCU WCPANEL_HKLM WCPANEL_SCENARIO WCPANEL_DRIVER_SOCKET WCPANEL_LIBDIR
echo "session: virtual X display, session bus, XEmbed tray (trayer); program: $work/prefix/bin/wcpanel"
"$harness" "$rounds" "$work/prefix/bin/wcpanel"
