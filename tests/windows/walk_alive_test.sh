#!/usr/bin/env bash
# walk_alive_test.sh BROWSE_WINDOW_EXE WM_NULL_PROBE_EXE
# The Windows window under wine answers the window system all through a long
# walk: a probe pings it with WM_NULL every 100 ms for PING_SECONDS (default
# 12) seconds of a walk made a minute long (browse_window --walk-delay, which
# presses Browse a second after the window shows; the probe starts three
# seconds after), and every ping must be answered within 2 s, a pause a
# person takes for a hang (Windows says "Not Responding" after 5 s); the
# probe prints the answer times' median, 95th percentile and maximum as the
# figure of how responsive the window is. The probe then closes the window, which must end the program within a few seconds, the walk
# abandoned and the geometry saved.
# WINEPREFIX is used when set; otherwise a scratch prefix is made.
set -euo pipefail

browse_window=$(readlink -f "$1")
probe=$(readlink -f "$2")
# shellcheck source=wine_support.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_support.sh"
enter_wine_scratch
prepare_wine

mkdir "$top/tree" && echo x >"$top/tree/file"
mkdir "$top/run" && cd "$top/run"
wine "$browse_window" --walk-delay 60 "Z:$top/tree" >run.out 2>run.err &
pid=$!
status=0
timeout 180 wine "$probe" "$title" "${PING_SECONDS:-12}" >probe.out 2>probe.err || status=$?
tr -d '\r' <probe.out
[[ $status -eq 0 ]] || { cat probe.err >&2; kill "$pid" 2>/dev/null; fail "the window did not answer every ping in time"; }
end_within "$pid" 10 || fail "still running 10 s after the close request during the walk"
wait "$pid" || { cat run.err >&2; fail "browse_window ended with status $?"; }
[[ -s gui_settings.json ]] || fail "no settings file written on close during the walk"
echo "closed during the walk; settings: $(cat gui_settings.json)"
