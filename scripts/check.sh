#!/usr/bin/env bash
# Quality gates beyond the plain test suite:
#   sanitize  the whole suite, GUI tests included, under ASan + UBSan (leaks on),
#             with the openbox window manager on the tests' X servers (the
#             test command, scripts/test.sh, runs them without one)
#   fuzz      each libFuzzer target for FUZZ_SECONDS (default 30) seconds
#   tidy      clang-tidy over the project's sources, warnings as errors, the
#             Windows ones (*_win32.cc) as compiled for MinGW-w64; then the
#             walk (analysis/) built with clang's thread-safety analysis
#             (preset thread-safety), its findings as errors
#   windows   the program and the portable tests cross-built for Windows
#             x86-64 with MinGW-w64 and run under wine (with a smoke test of
#             the window and the release checks), then the packages made and
#             checked, the MSI under wine's msiexec and the setup program
#             under wine
#   format    every C++ file of the project against .clang-format
#   stress    the tests of threads, timers and locks (STRESS_TESTS), each run
#             STRESS_REPEAT (default 20) times in a row while busy loops,
#             5 per core, compete for the machine: a test that holds only
#             when the scheduler is kind fails here
#   tsan      the scan's tests and the window's tests, a close during a walk
#             included, under ThreadSanitizer; any report fails the step
# Each step but format and stress runs the presets of its name
# (CMakePresets.json) in build-<step>/ (build-asan/ for sanitize; tidy also
# tidy-windows and thread-safety); stress runs the release preset's tests in
# build/.
# Usage: scripts/check.sh [step...]   (no step: all of them, in that order)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
steps=("$@")
if [[ ${#steps[@]} -eq 0 ]]; then
  steps=(sanitize fuzz tidy windows format stress tsan)
fi

# The packages each step needs beyond those of the test suite.
declare -A step_packages=(
  [sanitize]="openbox"
  [fuzz]="clang libclang-rt-14-dev"
  [tidy]="clang clang-tidy g++-mingw-w64-x86-64-posix googletest"
  [windows]="g++-mingw-w64-x86-64-posix wine64 wine googletest dpkg-dev unzip icoutils x11-utils wixl msitools nsis python3 lintian desktop-file-utils imagemagick"
  [format]="clang-format"
  [stress]=""
  [tsan]=""
)
needed=()
for step in "${steps[@]}"; do
  if [[ ! -v "step_packages[$step]" ]]; then
    echo "unknown step: $step (sanitize, fuzz, tidy, windows, format, stress, tsan)" >&2
    exit 2
  fi
  read -ra step_needs <<<"${step_packages[$step]}"
  needed+=("${step_needs[@]}")
done
"$root/scripts/setup.sh" "${needed[@]}"

banner() { printf '\n==== %s ====\n' "$*"; }

run_sanitize() {
  banner "test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
  WINDOW_MANAGER=openbox scripts/with-display.sh cmake --workflow --preset asan
}

run_fuzz() {
  local build="$root/build-fuzz" seconds="${FUZZ_SECONDS:-30}"
  banner "fuzzing, ${seconds} s per target"
  cmake --workflow --preset fuzz
  local target scratch
  for target in size_text_fuzz window_settings_fuzz; do
    local corpus="$root/fuzz/corpus/${target%_fuzz}"
    scratch=$(mktemp -d)
    mkdir "$scratch/corpus"
    cp "$corpus"/* "$scratch/corpus/"
    echo "-- $target"
    # The settings target writes its input as the settings file of the
    # current folder, so it runs in the scratch folder.
    local status=0
    (cd "$scratch" && "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
       -print_final_stats=1 corpus >"$scratch/log" 2>&1) || status=$?
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb|INFO: seed)' "$scratch/log" || true
    if [[ $status -ne 0 ]]; then
      tail -n 60 "$scratch/log" >&2
      echo "$target failed; the crashing input is kept in $scratch" >&2
      return "$status"
    fi
    rm -rf "$scratch"
  done
}

run_tidy() {
  local build="$root/build-tidy"
  banner "clang-tidy"
  # Configured only for its compile commands; nothing needs building.
  cmake --workflow --preset tidy >/dev/null
  local log="$build/clang-tidy.log" status=0
  run-clang-tidy -quiet -p "$build" "$root/(analysis|settings|app|tests|bench|fuzz)/" >"$log" 2>&1 || status=$?
  # The Windows sources (*_win32.cc), with the compile commands of the
  # MinGW-w64 build, read as clang would compile them for that target with
  # MinGW's own C++ library headers.
  local tcltk_prefix windows_build="$root/build-tidy-windows" windows_log
  tcltk_prefix=$("$root/scripts/build-tcltk-windows.sh")
  cmake --preset tidy-windows -DTCLTK_WINDOWS_PREFIX="$tcltk_prefix" >/dev/null
  windows_log="$windows_build/clang-tidy.log"
  local mingw_args=(-extra-arg=--target=x86_64-w64-mingw32) dir
  while read -r dir; do
    mingw_args+=("-extra-arg=-isystem$dir")
  done < <(x86_64-w64-mingw32-g++-posix -E -x c++ -v - </dev/null 2>&1 |
           sed -n '/^#include <...> search starts here:/,/^End of search list/p' | grep '/include/c++')
  run-clang-tidy -quiet -p "$windows_build" "${mingw_args[@]}" '_win32\.cc$' >"$windows_log" 2>&1 || status=$?
  grep -hE '(warning|error): ' "$log" "$windows_log" | sort -u || true
  if [[ $status -ne 0 ]]; then
    echo "clang-tidy found problems (full logs: $log, $windows_log)" >&2
    return "$status"
  fi
  echo "clang-tidy: clean, Windows sources included"
  # The locks of the walk's shared parts against their annotations
  # (analysis/thread_annotations.h): a guarded member touched without its
  # lock fails the build.
  banner "clang thread-safety analysis of the walk"
  cmake --preset thread-safety >/dev/null
  cmake --build --preset thread-safety
  echo "thread-safety analysis: clean"
}

run_windows() {
  local started=$SECONDS tcltk_prefix
  banner "Windows x86-64 build (MinGW-w64): the program and the tests under wine, the packages"
  # Tcl/Tk for Windows, built once and cached (see the script).
  tcltk_prefix=$("$root/scripts/build-tcltk-windows.sh")
  cmake --preset windows -DTCLTK_WINDOWS_PREFIX="$tcltk_prefix"
  cmake --build --preset windows
  # The smoke test (windows_smoke) starts its own X server.
  ctest --preset windows
  banner "packages"
  "$root/scripts/package.sh"
  "$root/tests/windows/package_check.sh" "$root/dist" "$root/build-windows/bin"
  "$root/tests/windows/msi_test.sh" "$root/dist"
  "$root/tests/windows/setup_test.sh" "$root/dist"
  "$root/tests/windows/setup_pages_test.sh" "$root/dist"
  echo "windows gate: $((SECONDS - started)) s"
}

run_format() {
  banner "clang-format"
  local file files=() differ=()
  mapfile -t files < <(find analysis settings app tests bench fuzz -type f \( -name '*.cc' -o -name '*.h' \) | sort)
  for file in "${files[@]}"; do
    clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || differ+=("$file")
  done
  if [[ ${#differ[@]} -ne 0 ]]; then
    printf '  %s\n' "${differ[@]}" >&2
    echo "${#differ[@]} of ${#files[@]} files differ from .clang-format; fix them with:" >&2
    echo "  clang-format -i ${differ[*]}" >&2
    return 1
  fi
  echo "clang-format: all ${#files[@]} files match .clang-format"
}

# The tests whose outcome a busy scheduler could change: the scan's walkers,
# hand-overs and shared sizing, the window's walk (its input lock, its
# repaint), the tooltip's delay, the settings file's lock, and its saves
# against another user swapping names.
STRESS_TESTS='^folder_scan_portable\.(parallel|every_walker|work_handed|a_huge_folder|a_failing_walker)'\
'|^scan_folder\.(a_folder_swapped|a_chain_is_not_handed)|^huge_folder\.'\
'|^window_walk_test\.'\
'|^window_input_test\.(.*(walk|scan)|resting_on_a_row)'\
'|^(load|save)_window_settings\.(waits_for|a_load_during|a_(name|folder)_swapped)'

run_stress() {
  local started=$SECONDS repeat="${STRESS_REPEAT:-20}" cores busy=() i
  banner "tests of threads, timers and locks, ${repeat} times each, beside a competing load"
  cmake --preset release >/dev/null
  cmake --build --preset release
  cores=$(nproc)
  # The competing load, always ended with the step, whatever its outcome.
  stop_busy() {
    [[ ${#busy[@]} -eq 0 ]] || kill "${busy[@]}" 2>/dev/null || true
    wait "${busy[@]}" 2>/dev/null || true
    busy=()
  }
  trap stop_busy EXIT
  trap 'stop_busy; exit 130' INT TERM
  for ((i = 0; i < 5 * cores; ++i)); do
    (while :; do :; done) &
    busy+=($!)
  done
  echo "${#busy[@]} busy loops on ${cores} cores"
  # Twice as many tests at a time as cores: each gets a larger share of the
  # machine beside the loops, so the step ends in minutes.
  local status=0
  scripts/with-display.sh ctest --test-dir build -R "$STRESS_TESTS" \
    --repeat "until-fail:$repeat" --output-on-failure --timeout 300 -j $((2 * cores)) || status=$?
  stop_busy
  trap - EXIT INT TERM
  echo "stress gate: $((SECONDS - started)) s"
  return "$status"
}

run_tsan() {
  local started=$SECONDS
  banner "the scan's and the window's tests under ThreadSanitizer"
  scripts/with-display.sh cmake --workflow --preset tsan
  echo "tsan gate: $((SECONDS - started)) s"
}

for step in "${steps[@]}"; do
  "run_$step"
done
