#!/usr/bin/env bash
# Builds Tcl and Tk 8.6 for Windows x86-64 as DLLs with MinGW-w64, from
# Debian's source packages (the upstream win/ build; Debian's patches only
# touch the Unix build), and caches the installed result.
#
# The cache folder is keyed by both source versions, the compiler's full
# version (its Debian package's version: the compiler itself reports only
# "12-win32") and this script's own hash, so a changed input builds a fresh copy and an
# unchanged one is reused at once. Progress goes to standard error; the only
# line on standard output is the install prefix (bin/, lib/, include/), for
# CMake's TCLTK_WINDOWS_PREFIX.
#
# As root it installs what it needs (idempotently, like setup.sh): a deb-src
# line mirroring the machine's bookworm source, dpkg-dev, the MinGW-w64
# compilers, wine and Debian's own zlib for MinGW, whose zlib1.dll is shipped
# instead of the prebuilt one in Tcl's tarball.
set -euo pipefail

script=$(readlink -f "$0")
# shellcheck source=apt-wait.sh
source "$(dirname "$script")/apt-wait.sh"
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/folder-analyzer"
host=x86_64-w64-mingw32
sources_file=/etc/apt/sources.list.d/folder-analyzer-deb-src.sources
packages=(dpkg-dev gcc-mingw-w64-x86-64 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  wine wine64 libz-mingw-w64 libz-mingw-w64-dev make)

say() { printf 'build-tcltk-windows: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

need_root() {
  [[ $(id -u) -eq 0 ]] || die "$1 needs root; run this script as root once"
}

# The machine's own Debian mirror for bookworm, read from its deb822 or
# one-line sources, so source packages come from where binaries come from.
bookworm_mirror() {
  local uri
  uri=$(awk '
    /^URIs:/ { uris = $2 }
    /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "bookworm") { print uris; exit } }
    /^$/ { uris = "" }' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
  if [[ -z $uri ]]; then
    uri=$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' \
      /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | head -n 1)
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}

install_packages() {
  local missing=() package
  for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  need_root "installing ${missing[*]}"
  # man-db's trigger rebuilds its whole database after every install, which
  # took minutes for wine alone; nothing here reads manual pages.
  echo 'man-db man-db/auto-update boolean false' | debconf-set-selections
  rm -f /var/lib/man-db/auto-update
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! apt_get install -y --no-install-recommends "${missing[@]}" >&2; then
    update_package_lists
    apt_get install -y --no-install-recommends "${missing[@]}" >&2
  fi
}

enable_sources() {
  if apt-cache showsrc tcl8.6 2>/dev/null | grep -q '^Package: tcl8.6'; then
    return 0
  fi
  need_root "adding $sources_file"
  local mirror
  mirror=$(bookworm_mirror)
  say "adding deb-src for bookworm from $mirror"
  cat >"$sources_file" <<EOF
# Source packages of Tcl/Tk, for the Windows build of folder_analyzer.
Types: deb-src
URIs: $mirror
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  update_package_lists
}

source_version() {
  apt-cache showsrc "$1" | awk '/^Version:/ { print $2 }' | sort -V | tail -n 1
}

install_packages
enable_sources

tcl_version=$(source_version tcl8.6)
tk_version=$(source_version tk8.6)
# MinGW-w64's gcc reports its version as "12-win32" in every form
# (-dumpfullversion, --version, -v), the same for every 12.x release; the
# Debian package that owns the compiler names the exact release and build.
compiler_version() {
  local compiler owner
  compiler=$(readlink -f "$(command -v "$host-gcc")")
  owner=$(dpkg-query -S "$compiler" 2>/dev/null | head -n 1 | cut -d: -f1) || true
  if [[ -n $owner ]]; then
    dpkg-query -W -f='${Version}' "$owner"
  else
    "$host-gcc" -v 2>&1 | sed -n 's/^gcc version //p'
  fi
}


compiler_version=$(compiler_version)
script_hash=$(sha256sum "$script" | cut -c1-12)
key="tcltk-windows-x86_64-tcl${tcl_version}-tk${tk_version}-gcc${compiler_version}-${script_hash}"
key=${key//[^A-Za-z0-9._+-]/_}
prefix="$cache_root/$key"

if [[ -f $prefix/.complete ]]; then
  say "cached: $prefix"
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tcltk-windows.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage="$work/install"
started=$(date +%s)

say "fetching tcl8.6 $tcl_version and tk8.6 $tk_version"
(cd "$work" && apt-get source -qq "tcl8.6=$tcl_version" "tk8.6=$tk_version" >&2)
tcl_src=$(find "$work" -maxdepth 1 -type d -name 'tcl8.6-*' | head -n 1)
tk_src=$(find "$work" -maxdepth 1 -type d -name 'tk8.6-*' | head -n 1)
[[ -d $tcl_src/win && -d $tk_src/win ]] || die "source packages have no win/ folders"

# Tcl links against and installs the zlib in compat/zlib/win64; put
# Debian's build there (same zlib release as the bundled headers) so no
# prebuilt binary from the tarball reaches the program.
zlib_dir="$tcl_src/compat/zlib/win64"
rm -f "$zlib_dir"/*
cp "/usr/$host/lib/zlib1.dll" "/usr/$host/lib/libz.dll.a" "$zlib_dir/"

jobs=2
say "building Tcl"
mkdir "$work/tcl-build"
(cd "$work/tcl-build" &&
  "$tcl_src/win/configure" --host=$host --enable-64bit --enable-threads --prefix="$stage" >&2 &&
  make -j"$jobs" >&2 && make install >&2)

say "building Tk"
mkdir "$work/tk-build"
(cd "$work/tk-build" &&
  "$tk_src/win/configure" --host=$host --enable-64bit --enable-threads --prefix="$stage" \
    --with-tcl="$work/tcl-build" >&2 &&
  make -j"$jobs" >&2 && make install >&2)

# Drop what a program linking against the DLLs never uses at run time: the
# manual pages, Tcl's time-zone database (only [clock] with a named zone
# reads it; the encodings and Tk's dialog scripts, images and message
# catalogs stay), and the DLLs' debug information and local symbols.
rm -rf "$stage/man" "$stage/share/man" "$stage/lib/tcl8.6/tzdata"
"$host-strip" --strip-unneeded "$stage"/bin/*.dll "$stage"/bin/*.exe
touch "$stage/.complete"

mkdir -p "$cache_root"
rm -rf "$prefix"
mv "$stage" "$prefix"
say "built in $(($(date +%s) - started)) s: $prefix"
echo "$prefix"
