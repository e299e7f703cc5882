#!/usr/bin/env bash
# Sets up the machine, builds the programs and runs a short benchmark on the software
# renderer (no sound hardware needed): 5 seconds per mode, 16 sources. The results file and
# the run log are written to ./loadprobe-run/. Extra arguments go to loadprobe-cli.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

scripts/setup.sh
mkdir -p build
log=build/build.log
: >"$log"
step "$log" "Configuring" cmake -S . -B build -G Ninja
step "$log" "Building loadprobe-cli" cmake --build build -j "$(nproc)" --target loadprobe-cli

cli=$(pwd)/build/bench/cli/loadprobe-cli
out=loadprobe-run
mkdir -p "$out"
cd "$out"
# The software renderer is always the last device in the list.
device=$("$cli" --list-devices | awk -F'\t' '/Software renderer/ {print $1}' | tail -n 1)
"$cli" --device "${device:-0}" --time 5 "$@"
echo
echo "Results file and run log are in $(pwd):"
ls -1 "$(pwd)"
