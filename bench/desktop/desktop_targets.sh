#!/usr/bin/env bash
# The start-up targets, measured in one desktop session (virtual X display, session
# bus, XEmbed tray) against a bare Qt dialog with a tray icon (BARE --tray), the
# programs alternated round by round:
#   1. a hidden start (wcpanel --tray) to its icon docked in the tray, against the
#      bare dialog's icon docked; and whether any window mapped before the icon;
#   2. wcpanel --show to its main window mapped, against the bare dialog's window
#      shown normal;
# each with the peak memory (VmHWM) at that moment; for --show also the peak a
# second later, after the first paint and the work right after showing.
#
#   desktop_targets.sh HARNESS WCPANEL BARE_DIALOG [ROUNDS]
#
# BENCH_BASELINE=PATH names an earlier build's wcpanel (with its lib/ beside its
# bin/), run alternated with the others in the same rounds.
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
baseline=()
[ -n "${BENCH_BASELINE:-}" ] && baseline=("$BENCH_BASELINE" --tray --)
"$harness" --docked "$rounds" "$wcpanel" --tray -- "${baseline[@]}" "$bare" --tray
echo "== --show to the main window mapped (target <= 1.15x; peak memory <= 1.15x)"
[ -n "${BENCH_BASELINE:-}" ] && baseline=("$BENCH_BASELINE" --show --)
BENCH_BARE_SHOW=normal "$harness" --settle 1000 "$rounds" "$wcpanel" --show -- "${baseline[@]}" "$bare" --tray
