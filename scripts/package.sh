#!/usr/bin/env bash
# Builds the Debian package loadprobe_<version>_<arch>.deb: sets up the machine (with the
# packaging tools), makes a Release build of the four programs and their manual pages in
# build-package/, packs them with CPack and checks the package with lintian. Fails when lintian
# finds an error; its warnings are printed. The package's path is the last line printed.
#
# Install it with: apt-get install ./build-package/loadprobe_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

scripts/setup.sh --package

dir=build-package
log=$dir/build.log
mkdir -p "$dir"
: >"$log"

# Debian's hardening (fortified calls, stack protector, read-only relocations bound at start),
# as dpkg-buildflags gives it to every package; the optimisation stays Release's.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
step "$log" "Configuring a Release build in $dir" \
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
step "$log" "Building the programs and their manual pages" \
  cmake --build "$dir" -j "$(nproc)" --target package_files
rm -f "$dir"/loadprobe_*.deb
step "$log" "Packing the Debian package" bash -c "cd '$dir' && cpack -G DEB"

packages=("$dir"/loadprobe_*.deb)
[[ -f ${packages[0]} ]] || fail "$log" "CPack made no loadprobe_*.deb in $dir"
package=$(realpath "${packages[0]}")

echo "Checking the package with lintian"
# lintian exits non-zero on errors only; warnings and notes are printed for a look.
if ! lintian --tag-display-limit 0 "$package"; then
  echo "lintian found errors in $package" >&2
  exit 1
fi
echo "$package"
