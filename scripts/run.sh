#!/usr/bin/env bash
# Installs what is missing, builds, and starts wcpanel with its window shown (or
# with the arguments given) on its embedded default:
# the simulated adapter of scenarios/default.json, in this process (--driver
# networkmanager runs the computer's own cards instead).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
jobs="$(nproc)"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWC_TESTS=OFF -DWC_BENCH=OFF >/dev/null
cmake --build "$top/build" -j "$jobs" --target wcpanel
export WCPANEL_SCENARIO="${WCPANEL_SCENARIO:-$top/scenarios/default.json}"
# The simulated cards, unless another driver is asked for (--driver networkmanager).
export WCPANEL_DRIVER="${WCPANEL_DRIVER:-sim}"
# Settings go to the desktop's usual places (~/.config/wcpanel, ~/.local/share/wcpanel)
# unless WCPANEL_HKCU / WCPANEL_HKLM name other files; wcreg finds them the same way.
# Without arguments the window opens at once (--show); the program then runs until
# Exit is chosen from its icon's menu or Ctrl+C is pressed.
[ "$#" -gt 0 ] || set -- --show
echo "run.sh: wcpanel $* is running (its icon is in the notification area); it ends with Exit in the" \
  "icon's menu, or with Ctrl+C here" >&2
exec "$top/build/bin/wcpanel" "$@"
