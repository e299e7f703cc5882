#!/usr/bin/env bash
# Builds every libFuzzer target of tests/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, then fuzzes each for a bounded time, starting from its seeds in
# tests/fuzz/corpus/<name without _fuzz>. New inputs go to a scratch corpus, never into the
# checked-in one; a crash leaves its input in <build>/fuzz-artifacts and fails the script.
#
#   FUZZ_SECONDS   time per target (default 30)
#   FUZZ_JOBS      build jobs (default: processors)
#   FUZZ_BUILD     build directory (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

seconds=${FUZZ_SECONDS:-30}
jobs=${FUZZ_JOBS:-$(nproc)}
build=${FUZZ_BUILD:-build-fuzz}

targets=()
for source in tests/fuzz/*_fuzz.cpp; do
  [[ -e $source ]] && targets+=("$(basename "$source" .cpp)")
done
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "no fuzz targets in tests/fuzz"
  exit 0
fi

# The fuzz targets add -fsanitize=fuzzer themselves; everything they link is instrumented for
# coverage here, so the fuzzer sees inside the libraries too.
mkdir -p "$build"
log=$build/build.log
: >"$log"
step "$log" "Configuring the fuzz build" env CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOADPROBE_SANITIZE=address \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
step "$log" "Building the fuzz targets" cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"

for target in "${targets[@]}"; do
  echo "== $target (${seconds}s)"
  corpus=$scratch/${target%_fuzz}
  mkdir -p "$corpus"
  seeds=tests/fuzz/corpus/${target%_fuzz}
  if [[ -d $seeds ]]; then cp "$seeds"/* "$corpus"/ 2>/dev/null || true; fi
  # The wave load may allocate no more than its input holds, whatever a header claims: any
  # single allocation past a few megabytes is a failure.
  limits=()
  [[ $target == wave_fuzz ]] && limits=(-malloc_limit_mb=8)
  # Standard output is closed (-close_fd_mask=1): the loaders print their complaints there.
  "$build/tests/fuzz/$target" "$corpus" -max_total_time="$seconds" -timeout=10 \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "${limits[@]}"
done
