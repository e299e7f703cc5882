#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the tools need, then proves that
# the build configures with them. Safe to run again, and running it again repairs a half-set-up
# machine: a package counts as present only when dpkg has it installed AND the file the build
# takes from it is on disk.
#
# With --package it also installs the tools that make and check the Debian package
# (scripts/package.sh).
#
# Needs root, or sudo without a password; otherwise it names the packages and the command to
# run as root, and exits 1. apt's output goes to build/setup.log; the terminal gets one line per
# step, and the end of the log when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each package with the file that shows it is really there (a glob; one match is enough).
declare -A needs=(
  [cmake]=/usr/bin/cmake
  [ninja-build]=/usr/bin/ninja
  [g++]=/usr/bin/g++
  [pkg-config]=/usr/bin/pkg-config
  [libtinyxml-dev]=/usr/include/tinyxml.h
  [libpugixml-dev]=/usr/include/pugixml.hpp
  [libopenal-dev]=/usr/include/AL/alext.h
  [libasound2-dev]=/usr/include/alsa/asoundlib.h
  [qt6-base-dev]=/usr/lib/*/cmake/Qt6Test/Qt6TestConfig.cmake
  [libqt6opengl6-dev]=/usr/lib/*/cmake/Qt6OpenGL/Qt6OpenGLConfig.cmake
  [qt6-charts-dev]=/usr/lib/*/cmake/Qt6Charts/Qt6ChartsConfig.cmake
  [fonts-liberation]=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
  [fonts-dejavu-core]=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  [desktop-file-utils]=/usr/bin/desktop-file-validate
  [libgtest-dev]=/usr/lib/*/libgtest.a
  [libgmock-dev]=/usr/lib/*/libgmock.a
  [libbenchmark-dev]=/usr/lib/*/cmake/benchmark/benchmarkConfig.cmake
  [clang]=/usr/bin/clang++
  [libclang-rt-14-dev]=/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a
  # Symbols in the sanitizers' reports.
  [llvm]=/usr/bin/llvm-symbolizer
  # The layout check of the sources (.clang-format).
  [clang-format]=/usr/bin/clang-format
  # The desktop tests: a real X server, a window manager and real input.
  [xvfb]=/usr/bin/Xvfb
  [openbox]=/usr/bin/openbox
  [xdotool]=/usr/bin/xdotool
  [x11-utils]=/usr/bin/xprop
  # The client library of the PulseAudio protocol, which both sound servers below speak.
  [libpulse-dev]=/usr/include/pulse/pulseaudio.h
  # The sound servers the tests play into (label servers): PipeWire with its PulseAudio
  # server and session manager (which needs a D-Bus session), PulseAudio and pactl, JACK.
  [pipewire]=/usr/bin/pipewire
  [pipewire-pulse]=/usr/bin/pipewire-pulse
  [wireplumber]=/usr/bin/wireplumber
  [dbus-daemon]=/usr/bin/dbus-daemon
  [pulseaudio]=/usr/bin/pulseaudio
  [pulseaudio-utils]=/usr/bin/pactl
  [jackd2]=/usr/bin/jackd
)
if [[ ${1:-} == --package ]]; then
  # CPack computes the package's dependencies with dpkg-shlibdeps, which finds the programs
  # with file; lintian checks the package.
  needs+=(
    [dpkg-dev]=/usr/bin/dpkg-shlibdeps
    [file]=/usr/bin/file
    [lintian]=/usr/bin/lintian
  )
fi

source scripts/common.sh
log=build/setup.log

installed() {  # package: dpkg has it installed and its file is there
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" &&
    compgen -G "${needs[$1]}" >/dev/null
}

missing=()
for pkg in $(printf '%s\n' "${!needs[@]}" | sort); do
  installed "$pkg" || missing+=("$pkg")
done
((${#missing[@]})) || exit 0

apt_line="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo=(sudo -n)
  else
    echo "setup: the build needs Debian packages that are not installed: ${missing[*]}" >&2
    echo "Installing them needs root. Run this as root, then run the script again:" >&2
    echo "  $apt_line" >&2
    exit 1
  fi
fi

mkdir -p build
: >"$log"
apt_get() { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }

step "$log" "Updating Debian's package lists" apt_get update
# The count includes what the packages depend on; --reinstall also mends packages whose files
# were removed behind dpkg's back.
count=$(apt-get install -s --reinstall --no-install-recommends "${missing[@]}" 2>>"$log" |
  grep -c '^Inst ' || true)
plural=s
((count == 1)) && plural=""
step "$log" "Installing $count Debian package$plural" \
  apt_get install -y -q --reinstall --no-install-recommends "${missing[@]}"

for pkg in "${missing[@]}"; do
  installed "$pkg" || fail "$log" "$pkg is installed, but ${needs[$pkg]} is not there"
done

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
step "$log" "Checking that the build configures" cmake -S . -B "$probe" -G Ninja
