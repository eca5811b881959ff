#!/usr/bin/env bash
# release_test.sh PROGRAM_EXE WINDOW_SCRIPT_EXE VERSION
# What makes the Windows program a release, checked on $DISPLAY under wine:
#   1. its resources: the manifest (per-monitor DPI awareness v2 with the
#      older dpiAware form, common controls 6, Windows 10/11), the icon in
#      six sizes, and the version information with VERSION;
#   2. its window shows the program's own icon (wine hands the window's
#      icon to X as _NET_WM_ICON), not the toolkit's;
#   3. at 144 dpi (LogPixels of the wine prefix) every pixel size of the
#      window is 1.5 times the one at 96 dpi (the number columns at least,
#      as their heading texts may need more);
#   4. when Tcl cannot start (no lib/ beside the program) it shows the
#      reason in a message box and on standard error, and exits with 1.
# Uses its own scratch wine prefix, since step 3 changes its registry.
set -euo pipefail

program=$(readlink -f "$1")
window_script=$(readlink -f "$2")
version=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine_support.sh
source "$here/wine_support.sh"
enter_wine_scratch
unset WINEPREFIX

step "1. resources"
resources=$(wrestool -l "$program")
echo "$resources"
wrestool -x --raw --type=24 --name=1 "$program" >manifest.xml ||
  fail "no manifest resource (type 24, name 1)"
for part in '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2' \
  '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>' \
  'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
  '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'; do
  grep -qF "$part" manifest.xml || fail "the manifest lacks $part"
done
wrestool -x --type=14 "$program" >icon.ico || fail "no icon group"
sizes=$(icotool -l icon.ico | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')
[[ $sizes == "16 24 32 48 64 256 " ]] || fail "icon sizes: $sizes, expected 16 24 32 48 64 256"
wrestool -x --raw --type=16 "$program" >version.res || fail "no version resource"
strings -el version.res >version.txt
for pair in "ProductVersion:$version" "FileVersion:$version" \
  "ProductName:Folder and Subfolder Analyzer" "FileDescription:Folder and Subfolder Analyzer" \
  "CompanyName:Folder Analyzer authors" "OriginalFilename:folder_analyzer.exe"; do
  grep -A1 -x "${pair%%:*}" version.txt | tail -n 1 | grep -qxF "${pair#*:}" ||
    fail "version information: ${pair%%:*} is not ${pair#*:}: $(tr '\n' ' ' <version.txt)"
done
echo "manifest, icon ($sizes), version $version: present"

build_x_close_window "$top"
prepare_wine

step "2. the window's icon"
# A closer for run_and_close that looks at the window before it closes it.
check_icon_then_close() {
  local id _
  id=$(wait_for_window "$1" "$2") || return 1
  local icon=""
  for _ in $(seq 100); do
    icon=$(xprop -id "$id" -notype 32x _NET_WM_ICON 2>/dev/null) || true
    [[ $icon == *0x* ]] && break
    sleep 0.1
  done
  # Two colours of the program's icon (the folder's front and the bars),
  # which the toolkit's feather does not have.
  [[ $icon == *0xfff5c869* && $icon == *0xff333333* ]] ||
    fail "the window's icon is not the program's: $(xprop -id "$id" _NET_WM_ICON | head -n 20)"
  echo "window icon: $(xprop -id "$id" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')"
  "$x_close_window" "$@"
}
mkdir "$top/icon" && cd "$top/icon"
LAUNCHER=wine WINDOW_SECONDS=120 EXIT_SECONDS=30 run_and_close "$program" check_icon_then_close

step "3. sizes at 96 and 144 dpi"
sizes_at() {
  timeout 120 wine "$window_script" "Z:$here/print_sizes.tcl" >"sizes-$1.out" 2>"sizes-$1.err" ||
    { cat "sizes-$1.err" >&2; fail "window_script failed at $1 dpi"; }
  tr -d '\r' <"sizes-$1.out" >"sizes-$1"
}
cd "$top"
sizes_at 96
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wineserver -k && wineserver -w
sizes_at 144
paste -d ' ' sizes-96 sizes-144 | awk '
  $1 == "scaling" { printf "tk scaling: %s at 96 dpi, %s at 144 dpi\n", $2, $4; next }
  {
    n = (NF - 2) / 2
    for (i = 1; i <= n; i++) {
      want = int($(1 + i) * 1.5 + 0.5); got = $(2 + n + i)
      if (got != want && !($1 ~ /_min$/ && got > want)) { printf "%s: %s at 96 dpi, %s at 144 dpi, expected %s\n", $1, $(1 + i), got, want; bad = 1 }
    }
    line = line sprintf(" %s %s->%s", $1, $2, $(2 + n + 1))
  }
  END { print "sizes:" line; exit bad }' || fail "a size at 144 dpi is not 1.5 times the one at 96 dpi"

step "4. start-up failure"
mkdir "$top/no lib" && cp "$program" "$(dirname "$program")"/*.dll "$top/no lib/"
mkdir "$top/failure" && cd "$top/failure"
wine "$top/no lib/$(basename "$program")" >run.out 2>run.err &
pid=$!
"$x_close_window" "Folder and Subfolder Analyzer" 120 ||
  { kill "$pid" 2>/dev/null; cat run.err >&2; fail "no message box within 120 s"; }
status=0
timeout 30 tail --pid="$pid" -f /dev/null || fail "still running 30 s after the message box closed"
wait "$pid" || status=$?
[[ $status -eq 1 ]] || fail "exit status $status after a failed start, expected 1"
grep -q '^folder_analyzer: cannot start Tcl: ' run.err || fail "standard error: $(cat run.err)"
echo "message box shown, exit status 1, standard error: $(head -n 1 run.err | tr -d '\r')"
echo "windows release test passed"
