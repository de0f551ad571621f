#!/usr/bin/env bash
# The start-up targets, measured in one desktop session (virtual X display, session
# bus, XEmbed tray) against a bare Qt dialog with a tray icon (BARE --tray), the
# programs alternated round by round:
#   1. a hidden start (wcpanel --tray) to its icon docked in the tray, against the
#      bare dialog's icon docked; and whether any window mapped before the icon;
#   2. wcpanel --show to its main window mapped, against the bare dialog's window
#      shown normal;
# each with the peak memory (VmHWM) at that moment.
#
#   desktop_targets.sh HARNESS WCPANEL BARE_DIALOG [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=desktop_session.sh
source "$here/desktop_session.sh"
harness="$1"
wcpanel="$2"
bare="$3"
rounds="${4:-30}"

work="$(mktemp -d)"
trap 'stop_session; rm -rf "$work"' EXIT
start_session tray
export WCPANEL_HKCU="$work/hkcu.db" WCPANEL_HKLM="$work/hklm.db" WCPANEL_DRIVER=sim
echo "session: virtual X display, session bus, XEmbed tray (trayer)"
echo "== hidden start to the icon docked (target <= 1.2x; peak memory <= 1.15x)"
"$harness" --docked "$rounds" "$wcpanel" --tray -- "$bare" --tray
echo "== --show to the main window mapped (target <= 1.15x; peak memory <= 1.15x)"
BENCH_BARE_SHOW=normal "$harness" "$rounds" "$wcpanel" --show -- "$bare" --tray
