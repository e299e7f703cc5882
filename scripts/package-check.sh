#!/usr/bin/env bash
# The Debian package's proof, for a throwaway machine (CI runs it in its fresh Debian 12 root):
# builds the package (scripts/package.sh), installs it with apt-get, which brings what it
# depends on, runs the installed programs as an ordinary user in a scratch folder, then removes
# and purges the package and checks that none of its files is left.
#
# It changes the machine it runs on: it installs packages (the build's, man-db, the package
# itself), creates the user loadprobe-check and removes the package again. So it runs only as
# root, and only when asked with --yes (or with CI=true).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

user=loadprobe-check

if [[ ${1:-} != --yes && ${CI:-} != true ]]; then
  echo "package-check: installs the loadprobe package and its dependencies, creates the user" >&2
  echo "$user and removes the package again: meant for a throwaway machine." >&2
  echo "Run it there as root with --yes (CI sets CI=true instead)." >&2
  exit 2
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "package-check: needs root: it installs packages and creates the user $user" >&2
  exit 2
fi

scripts/package.sh
package=$(realpath build-package/loadprobe_*.deb)
log=$(pwd)/build-package/check.log
: >"$log"
apt_get() { env DEBIAN_FRONTEND=noninteractive apt-get -y -q "$@"; }

# check MESSAGE COMMAND...: step's one line and loud failure, for commands that print nothing
# worth keeping.
check() { step "$log" "Checking $1" "${@:2}"; }

check "that apt-get installs the package and what it depends on" apt_get install "$package"
# A minimal Debian has no man, and may lack useradd.
command -v man >/dev/null || check "that man-db installs" apt_get install --no-install-recommends man-db
command -v useradd >/dev/null || check "that passwd installs" apt_get install --no-install-recommends passwd

# Every library a program links comes from a package the package depends on: this machine has
# the build's libraries anyway, a user's fresh one has only what Depends brings.
depends_on_libraries() {
  local depends program library path owner
  depends=$(dpkg-query -W -f='${Depends}' loadprobe | tr ',' '\n' | awk '{print $1}')
  for program in loadprobe loadprobe-cli loadscope loadscope-cli; do
    for library in $(readelf -d "/usr/bin/$program" |
      sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
      path=$(ldd "/usr/bin/$program" | awk -v lib="$library" '$1 == lib && $3 ~ /^\// {print $3}')
      [[ -n $path ]] || {
        echo "/usr/bin/$program needs $library, which is not installed"
        return 1
      }
      # dpkg knows a library by the path its package has, /lib or /usr/lib.
      owner=$({ dpkg-query -S "$path" || dpkg-query -S "$(realpath "$path")"; } 2>/dev/null |
        head -n 1 | cut -d: -f1)
      grep -qx "$owner" <<<"$depends" || {
        echo "/usr/bin/$program needs $library from ${owner:-no package}, which Depends does not name"
        return 1
      }
    done
  done
}
check "that Depends names the package of every library the programs link" depends_on_libraries

created_user=0
scratch=""
cleanup() {
  [[ -n $scratch ]] && rm -rf "$scratch"
  if ((created_user)); then userdel -r "$user" >>"$log" 2>&1 || true; fi
}
trap cleanup EXIT
if ! id "$user" >/dev/null 2>&1; then
  check "that the user $user can be created" useradd -m -s /bin/bash "$user"
  created_user=1
fi
scratch=$(runuser -u "$user" -- mktemp -d)

# as_user COMMAND...: runs the installed COMMAND as the ordinary user, in the scratch folder,
# with what it prints in the log.
as_user() { runuser -u "$user" -- env -C "$scratch" "$@"; }
said() { grep -q -- "$1" "$scratch/said" || { echo "it did not print $1" && return 1; }; }
run_and_look_for() {  # TEXT COMMAND...: COMMAND succeeds and prints TEXT on standard output
  local text=$1
  shift
  as_user "$@" >"$scratch/said" && cat "$scratch/said" && said "$text"
}

version=$(dpkg-query -W -f='${Version}' loadprobe)
for program in loadprobe loadprobe-cli loadscope loadscope-cli; do
  check "that $program is the installed one and prints version $version" \
    run_and_look_for "^$program $version" "/usr/bin/$program" --version
  check "that $program --help works for the user" run_and_look_for "^Usage:" "$program" --help
done
check "that loadprobe-cli --list-devices lists the software renderer" \
  run_and_look_for "Software renderer" loadprobe-cli --list-devices
device=$(as_user loadprobe-cli --list-devices | awk -F'\t' '/Software renderer/ {print $1}' |
  tail -n 1)
check "that a one-second run on the software renderer (device $device) saves a results file" \
  run_and_look_for "^Saved VL3D_.*\.xml" loadprobe-cli --device "$device" --time 1
results=$(cd "$scratch" && ls VL3D_*.xml)
check "that the run log is in the scratch folder" test -s "$scratch/Vestrel3dSoundBench.log"
check "that loadscope-cli analyses $results" \
  run_and_look_for "Empty CPU test" loadscope-cli "$results"
check "that man loadprobe-cli shows its manual page" \
  run_and_look_for "measure  *the  *processor  *load" man -P cat loadprobe-cli
echo "The manual page's first lines, as the user sees them:"
as_user man -P cat loadprobe-cli 2>/dev/null | sed -n '1,6p' | sed 's/^/  /'

# What the package installed, before it goes: its files must go with it; a directory may stay
# when another package owns it or still holds others' files.
mapfile -t installed < <(dpkg-query -L loadprobe)
check "that apt-get removes the package" apt_get remove loadprobe
# A package without configuration files leaves nothing to purge: dpkg forgets it on removal.
if dpkg-query -W loadprobe >/dev/null 2>&1; then
  check "that apt-get purges the package" apt_get purge loadprobe
fi
left_behind() {
  local path left=0
  for path in "${installed[@]}"; do
    [[ -e $path || -L $path ]] || continue
    if [[ -d $path && ! -L $path ]]; then
      [[ -n $(ls -A "$path") ]] && continue
      dpkg-query -S "$path" >/dev/null 2>&1 && continue
    fi
    echo "left behind: $path"
    left=1
  done
  ((left == 0))
}
check "that none of the package's ${#installed[@]} paths is left" left_behind
check "that dpkg no longer knows the package" \
  bash -c '! dpkg-query -W -f="\${Status}" loadprobe 2>/dev/null | grep -q installed'
echo "The package installs, runs, shows its manual page and uninstalls cleanly: $package"
