#!/usr/bin/env bash
# Builds the Debian package from the install rules: a release build with the
# prefix /usr in build-pkg/, then `cpack -G DEB`. Prints the package's path.
# Install it with: sudo apt-get install ./build-pkg/wcpanel_*.deb
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh" >&2
dir="${WC_PKG_BUILD:-$top/build-pkg}"
cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DWC_TESTS=OFF -DWC_BENCH=OFF -DWC_SANITIZE=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >&2
cmake --build "$dir" -j "$(nproc)" >&2
rm -f "$dir"/wcpanel_*.deb
(cd "$dir" && cpack -G DEB >&2)
ls "$dir"/wcpanel_*.deb
