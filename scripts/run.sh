#!/usr/bin/env bash
# Installs what is missing, builds, and starts wcpanel on its embedded default:
# the simulated adapter of scenarios/default.json, in this process.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
jobs="$(nproc)"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWC_TESTS=OFF -DWC_BENCH=OFF >/dev/null
cmake --build "$top/build" -j "$jobs" --target wcpanel
export WCPANEL_SCENARIO="${WCPANEL_SCENARIO:-$top/scenarios/default.json}"
# Settings of this run live in the build tree unless the user chose a place.
export WCPANEL_HKCU="${WCPANEL_HKCU:-$top/build/var/hkcu.db}"
export WCPANEL_HKLM="${WCPANEL_HKLM:-$top/build/var/hklm.db}"
mkdir -p "$(dirname "$WCPANEL_HKCU")" "$(dirname "$WCPANEL_HKLM")"
exec "$top/build/bin/wcpanel" "$@"
