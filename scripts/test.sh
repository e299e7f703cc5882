#!/usr/bin/env bash
# Sets up the machine, checks the layout of the sources, then builds and runs the whole test
# suite three times: a plain build, an AddressSanitizer + UndefinedBehaviorSanitizer build, and
# a ThreadSanitizer build of the tests that start threads. Each build's compiler output goes to
# <build>/build.log.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

scripts/setup.sh

jobs=$(nproc)

build_and_test() {  # dir sanitizer ctest-args...
  local dir=$1 sanitize=$2
  shift 2
  echo "== $dir (sanitizer: ${sanitize:-none})"
  mkdir -p "$dir"
  : >"$dir/build.log"
  step "$dir/build.log" "Configuring" cmake -S . -B "$dir" -G Ninja -DLOADPROBE_SANITIZE="$sanitize"
  step "$dir/build.log" "Building" cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@")
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# Leaks inside system libraries, not ours (the file says which).
export LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan-suppressions.txt:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# The sources keep the project's layout (.clang-format); a file that differs is named.
echo "== layout of the sources (clang-format)"
{ git ls-files -z '*.cpp' '*.h' 2>/dev/null ||
  find bench analyzer tests \( -name '*.cpp' -o -name '*.h' \) -print0; } |
  xargs -0 clang-format --dry-run -Werror

build_and_test build ""
# The sound server tests (label servers) run on the plain build only, which keeps the whole
# suite's time in bounds.
build_and_test build-asan address -LE servers
# The parsers of user files also get a short, bounded fuzzing run.
FUZZ_SECONDS=${FUZZ_SECONDS:-20} scripts/fuzz.sh
build_and_test build-tsan thread -L threads
