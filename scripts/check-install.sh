#!/usr/bin/env bash
# Checks the install tree and the Debian package: `cmake --install --prefix DIR`
# writes nothing outside DIR (and exactly the package's files, below DIR); the
# package's file list, the desktop entries and AppStream metadata with Debian's
# validators, lintian (no errors), that apt would install the package here, and
# that the program runs from the unpacked package under an empty home, finds its
# Zero Configuration library there and ends on the shutdown message. Needs a
# session bus and DISPLAY or an offscreen Qt platform (scripts/test.sh provides both).
#
#   check-install.sh               the package build (scripts/package.sh), then all checks
#   check-install.sh --tree BUILD  only the install tree of an existing build (the
#                                  install_tree test runs this)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

# The install into a scratch prefix: every file it writes lies below the prefix, and
# they are the package's files (the package's usr/ is the prefix; its etc/ is the
# prefix's etc/).
check_tree() {
  local build="$1" prefix="$work/prefix"
  rm -rf "$prefix"
  env -u DESTDIR HOME="$work/tree-home" cmake --install "$build" --prefix "$prefix" > "$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install $build failed"; }
  if grep -v "^$prefix/" "$build/install_manifest.txt" > "$work/outside.txt"; then
    cat "$work/outside.txt"
    fail "cmake --install --prefix wrote outside the prefix"
  fi
  (cd "$prefix" && find . -type f -o -type l | sed 's#^\./##' | sort) > "$work/tree.txt"
  sed -e 's#^usr/##' "$top/desktop/install-manifest.txt" | sort > "$work/tree-expected.txt"
  diff -u "$work/tree-expected.txt" "$work/tree.txt" || fail "the install tree differs from desktop/install-manifest.txt"
  [ ! -e "$work/tree-home" ] || fail "cmake --install wrote into the home"
  echo "install tree: everything below the prefix"
}

if [ "${1:-}" = "--tree" ]; then
  [ -n "${2:-}" ] || fail "--tree takes the build folder"
  check_tree "$2"
  exit 0
fi

deb="$("$top/scripts/package.sh")"
check_tree "${WC_PKG_BUILD:-$top/build-pkg}"

root="$work/root"
dpkg-deb -x "$deb" "$root"
(cd "$root" && find . -type f -o -type l | sed 's#^\./##' | sort) > "$work/files.txt"
if ! diff -u "$top/desktop/install-manifest.txt" "$work/files.txt"; then
  fail "the package's files differ from desktop/install-manifest.txt"
fi

desktop-file-validate "$root/usr/share/applications/org.wcpanel.wcpanel.desktop" \
  "$root/etc/xdg/autostart/org.wcpanel.wcpanel-autostart.desktop" | { grep -v ': hint: ' || true; } > "$work/dfv.txt"
[ -s "$work/dfv.txt" ] && { cat "$work/dfv.txt"; fail "desktop-file-validate found problems"; }
appstreamcli validate --no-net "$root/usr/share/metainfo/org.wcpanel.wcpanel.metainfo.xml" || fail "appstreamcli validate failed"

lintian --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
if grep -q '^E: ' "$work/lintian.txt"; then fail "lintian reports errors"; fi

if command -v apt-get >/dev/null && [ "$(id -u)" -eq 0 ]; then
  apt-get install --simulate -qq "$deb" > "$work/apt.txt" 2>&1 || { cat "$work/apt.txt"; fail "apt-get cannot install the package"; }
fi

# The program from the unpacked package, with nothing of ours in the home.
home="$work/home"
mkdir -p "$home"
mkfifo "$work/ready"
(
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
  export XDG_RUNTIME_DIR="$work/run" WCPANEL_OS=XP LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld"
  unset WCPANEL_HKCU WCPANEL_HKLM WCPANEL_SCENARIO WCPANEL_DRIVER_SOCKET WCPANEL_LIBDIR
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  exec env WCPANEL_READY_FD=9 "$root/usr/bin/wcpanel" 9>"$work/ready"
) > "$work/wcpanel.log" 2>&1 &
pid=$!
ready=""
read -r -t 60 ready < "$work/ready" || true
[ "$ready" = "ready" ] || { cat "$work/wcpanel.log"; fail "the installed program did not reach its main window"; }
[ -f "$home/.config/wcpanel/hkcu.db" ] || fail "no settings store in the empty home"
# The Zero Configuration poll (every 3 s on XP) loads the library from the private folder.
for _ in $(seq 1 100); do
  grep -qs "$root/usr/bin/../lib/wcpanel/libKldCstm.so" "$work"/ld.* && break
  sleep 0.1
done
grep -qs "$root/usr/bin/../lib/wcpanel/libKldCstm.so" "$work"/ld.* || fail "the program did not load its Zero Configuration library"
"$root/usr/bin/wcmsg" shutdown || fail "wcmsg shutdown failed"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then fail "the installed program did not end on the shutdown message"; fi
wait "$pid" || fail "the installed program ended with status $?"
pid=""
echo "install tree and package: all checks passed"
