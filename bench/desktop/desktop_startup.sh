#!/usr/bin/env bash
# Start-up of wcpanel to its main window mapped, beside a bare Qt dialog started
# the same way in the same session (virtual X display, session bus, XEmbed tray).
#
#   desktop_startup.sh HARNESS WCPANEL BARE_DIALOG [ROUNDS] [tray|notray]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=desktop_session.sh
source "$here/desktop_session.sh"
harness="$1"
wcpanel="$2"
bare="$3"
rounds="${4:-30}"
tray="${5:-tray}"

work="$(mktemp -d)"
trap 'stop_session; rm -rf "$work"' EXIT
start_session "$tray"
export WCPANEL_HKCU="$work/hkcu.db" WCPANEL_HKLM="$work/hklm.db" BENCH_BARE_SHOW=normal
"$harness" "$rounds" "$wcpanel" -- "$bare"
