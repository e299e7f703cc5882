#!/usr/bin/env bash
# Sets up the machine and builds the programs. The terminal benchmark arrives with
# loadprobe-cli; until then this only builds.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
echo "Built. The terminal benchmark (loadprobe-cli) is not there yet."
