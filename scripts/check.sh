#!/usr/bin/env bash
# Quality gates beyond the plain test suite:
#   sanitize  the whole suite, GUI tests included, under ASan + UBSan (leaks on)
#   fuzz      each libFuzzer target for FUZZ_SECONDS (default 30) seconds
#   tidy      clang-tidy over the project's sources, warnings as errors
#   windows   the program and the portable tests cross-built for Windows
#             x86-64 with MinGW-w64 and run under wine (with a smoke test of
#             the window), then both packages made and checked
# Usage: scripts/check.sh [step...]   (no step: all of them, in that order)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
steps=("$@")
if [[ ${#steps[@]} -eq 0 ]]; then
  steps=(sanitize fuzz tidy windows)
fi

"$root/scripts/setup.sh" clang clang-tidy libclang-rt-14-dev g++-mingw-w64-x86-64 wine64 wine dpkg-dev unzip

banner() { printf '\n==== %s ====\n' "$*"; }

run_sanitize() {
  local build="$root/build-asan"
  banner "test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DANALYZER_SANITIZE=ON -DANALYZER_WERROR=ON
  cmake --build "$build"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$root/scripts/with-display.sh" ctest --test-dir "$build" --output-on-failure --parallel 2
}

run_fuzz() {
  local build="$root/build-fuzz" seconds="${FUZZ_SECONDS:-30}"
  banner "fuzzing, ${seconds} s per target"
  CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DANALYZER_FUZZ=ON -DANALYZER_SANITIZE=ON -DANALYZER_WERROR=ON \
    -DANALYZER_BUILD_APP=OFF -DANALYZER_BUILD_BENCH=OFF -DBUILD_TESTING=OFF
  cmake --build "$build"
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
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  local log="$build/clang-tidy.log" status=0
  run-clang-tidy -quiet -p "$build" "$root/(analysis|settings|app|tests|bench|fuzz)/" >"$log" 2>&1 || status=$?
  grep -E '(warning|error): ' "$log" | sort -u || true
  if [[ $status -ne 0 ]]; then
    echo "clang-tidy found problems (full log: $log)" >&2
    return "$status"
  fi
  echo "clang-tidy: clean"
}

run_windows() {
  local build="$root/build-windows" started=$SECONDS tcltk_prefix
  banner "Windows x86-64 build (MinGW-w64): the program and the tests under wine, the packages"
  # Tcl/Tk for Windows, built once and cached (see the script).
  tcltk_prefix=$("$root/scripts/build-tcltk-windows.sh")
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DTCLTK_WINDOWS_PREFIX="$tcltk_prefix" \
    -DANALYZER_BUILD_BENCH=OFF -DANALYZER_WERROR=ON
  cmake --build "$build"
  export WINEDEBUG=-all WINEPREFIX="$build/wineprefix"
  # The smoke test (windows_smoke) starts its own X server.
  ctest --test-dir "$build" --output-on-failure
  banner "packages"
  "$root/scripts/package.sh"
  "$root/tests/windows/package_check.sh" "$root/dist"
  echo "windows gate: $((SECONDS - started)) s"
}

for step in "${steps[@]}"; do
  case "$step" in
    sanitize | fuzz | tidy | windows) "run_$step" ;;
    *) echo "unknown step: $step (sanitize, fuzz, tidy, windows)" >&2; exit 2 ;;
  esac
done
