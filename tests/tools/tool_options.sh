#!/usr/bin/env bash
# Every program and tool answers --help and --version, refuses an unknown option
# and never takes an option for a file name: each run happens in an empty folder
# under an empty home, and must leave both empty.
#   tool_options.sh BINDIR
set -u
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# run NAME EXPECTED_STATUS TOOL ARGS...: runs the tool in a fresh empty folder.
run() {
  local name="$1" want="$2" tool="$3"; shift 3
  local dir="$work/run" home="$work/home"
  rm -rf "$dir" "$home"
  mkdir -p "$dir" "$home"
  (cd "$dir" && env -u WCPANEL_HKCU -u WCPANEL_HKLM -u WCPANEL_DRIVER_SOCKET -u XDG_CONFIG_HOME -u XDG_DATA_HOME \
     HOME="$home" QT_QPA_PLATFORM=offscreen "$bin/$tool" "$@" >"$work/out" 2>"$work/err")
  local got=$?
  [ "$got" = "$want" ] || fail "$name: $tool $* ended with $got, not $want: $(head -c 300 "$work/err")"
  [ -z "$(ls -A "$dir")" ] || fail "$name: $tool $* wrote into the folder it ran in: $(ls -A "$dir")"
  [ -z "$(ls -A "$home")" ] || fail "$name: $tool $* wrote into the home: $(cd "$home" && find . -mindepth 1 | head -5)"
}

for tool in wcpanel wcreg wcoid wcsim wcmsg wcctl screenshots wcicons; do
  [ -x "$bin/$tool" ] || { fail "$tool is not built in $bin"; continue; }
  run "help" 0 "$tool" --help
  grep -qi "usage" "$work/out" || fail "$tool --help printed no usage: $(head -c 200 "$work/out")"
  run "version" 0 "$tool" --version
  grep -q "^$tool 0\.[0-9]" "$work/out" || grep -q "^$tool [0-9]" "$work/out" ||
    fail "$tool --version printed: $(head -c 200 "$work/out")"
  run "unknown option" 2 "$tool" --no-such-option
done

# Options where a file name belongs are refused, not opened or made.
run "wcreg store option" 2 wcreg --hkcu --help list HKCU
run "wcreg export file" 2 wcreg export 'HKCU\Software' --help
run "wcreg import file" 2 wcreg import --version
run "wcoid socket" 2 wcoid --socket --help list
run "wcoid scenario" 2 wcoid --scenario --version list
run "wcsim socket" 2 wcsim --socket --help list
run "wcsim scenario" 2 wcsim serve --scenario --help
run "screenshots folder" 2 screenshots --help extra
run "screenshots option as folder" 2 screenshots -o
run "wcicons folder" 2 wcicons --out

[ "$failures" -eq 0 ] || exit 1
echo "every tool answered --help and --version and took no option for a file"
