#!/usr/bin/env bash
# Redraws loadprobe's pictures and the two program icons with our own generator and writes
# them into bench/resources/images/. The build uses the checked-in files and never runs the
# generator: after changing it, run this, look at the pictures and commit them.
#
#   scripts/make-artwork.sh            (build directory: build)
#   BUILD_DIR=build-x scripts/make-artwork.sh
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja >/dev/null
cmake --build "$dir" --target lp-artwork
QT_QPA_PLATFORM=offscreen "$dir/bench/resources/lp-artwork" bench/resources/images
git status --short -- bench/resources/images
