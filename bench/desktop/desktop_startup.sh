#!/usr/bin/env bash
# Start-up of wcpanel to its main window mapped, beside a bare Qt dialog started
# the same way in the same session (virtual X display, session bus, XEmbed tray),
# and two floors between them: the bare dialog with wcpanel's extra libraries linked
# (BARE_LIBS), and that with a tray icon made before its window maps (BARE_LIBS
# --tray; with a tray session only): what a tray icon costs a program that makes
# it first. wcpanel puts its icon on the tray on the loop's first turn, after its
# window is shown.
#
#   desktop_startup.sh HARNESS WCPANEL BARE_DIALOG BARE_LIBS [ROUNDS] [tray|notray]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=desktop_session.sh
source "$here/desktop_session.sh"
harness="$1"
wcpanel="$2"
bare="$3"
bare_libs="$4"
rounds="${5:-30}"
tray="${6:-tray}"

work="$(mktemp -d)"
trap 'stop_session; rm -rf "$work"' EXIT
start_session "$tray"
export WCPANEL_HKCU="$work/hkcu.db" WCPANEL_HKLM="$work/hklm.db" BENCH_BARE_SHOW=normal
echo "session: virtual X display, session bus, $( [ "$tray" = tray ] && echo "XEmbed tray (trayer)" || echo "no tray")"
if [ "$tray" = tray ]; then
  "$harness" "$rounds" "$wcpanel" -- "$bare_libs" --tray -- "$bare_libs" -- "$bare"
else
  "$harness" "$rounds" "$wcpanel" -- "$bare_libs" -- "$bare"
fi
