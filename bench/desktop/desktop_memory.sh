#!/usr/bin/env bash
# The memory benchmark of the main window (bench/shell/memory_hour.cpp) on a
# desktop: virtual X display, session bus and an XEmbed tray, so that the window
# paints and the notification icon exists and is updated.
#
#   desktop_memory.sh BENCH_SHELL_MEMORY [HOURS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=desktop_session.sh
source "$here/desktop_session.sh"
bench="$1"
export WC_MEMORY_HOURS="${2:-10}"
trap 'stop_session' EXIT
start_session tray
"$bench"
