#!/usr/bin/env bash
# Installs the Debian packages the build and the test suite need, plus any
# named as arguments (the quality gates and benchmarks ask for theirs).
# Idempotent: packages already present are left alone. As root it installs
# with apt-get; otherwise it prints the exact command and stops.
set -euo pipefail
# shellcheck source=apt-wait.sh
source "$(dirname "$0")/apt-wait.sh"

packages=(
  cmake ninja-build g++  # the build
  tcl8.6-dev tk8.6-dev   # the program
  nlohmann-json3-dev     # the settings file
  libgtest-dev           # the unit tests
  libx11-dev xvfb        # the end-to-end tests' window closer, and an X server for GUI tests
  libxtst-dev            # real keys and clicks in the window's input tests
  python3                # the scan's reference walk
  acl                    # setfacl, for the settings file's ACL test
)
if [[ $# -gt 0 ]]; then
  packages+=("$@")
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get -o DPkg::Lock::Timeout=$APT_LOCK_WAIT install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
# man-db's trigger rebuilds its whole database after each install, which took
# minutes for wine alone; nothing here reads manual pages.
echo 'man-db man-db/auto-update boolean false' | debconf-set-selections
rm -f /var/lib/man-db/auto-update
export DEBIAN_FRONTEND=noninteractive
if ! apt_get install -y --no-install-recommends "${missing[@]}"; then
  update_package_lists
  apt_get install -y --no-install-recommends "${missing[@]}"
fi
