#!/usr/bin/env bash
# make-setup.sh PROGRAM_FOLDER VERSION OUTPUT.exe
# Builds the per-user setup program (folder-analyzer.nsi) of the Windows
# program from PROGRAM_FOLDER, the folder the zip unpacks to, with Debian's
# makensis: the script lists every file of the folder twice, once to
# install and once, with its folders deepest first, to uninstall, and
# makensis compiles all into OUTPUT.exe. VERSION is the product version
# (three numbers).
set -euo pipefail

# shellcheck source=installer_arguments.sh
source "$(dirname "${BASH_SOURCE[0]}")/installer_arguments.sh"

windows_path() { printf '%s' "${1//\//\\}"; }
# NSIS strings are in double quotes, where $ starts a variable ($$ is one $).
nsis_text() { local text=${1//\$/\$\$}; printf '%s' "${text//\"/\$\\\"}"; }

{
  (cd "$folder" && find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort) |
    while IFS= read -r sub; do
      echo "CreateDirectory \"\$INSTDIR\\$(nsis_text "$(windows_path "$sub")")\""
    done
  (cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) |
    while IFS= read -r file; do
      echo "File \"/oname=$(nsis_text "$(windows_path "$file")")\" \"$(nsis_text "$folder/$file")\""
    done
} >"$work/files.install.nsh"
{
  (cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) |
    while IFS= read -r file; do
      echo "Delete \"\$INSTDIR\\$(nsis_text "$(windows_path "$file")")\""
    done
  (cd "$folder" && find . -mindepth 1 -depth -type d | sed 's|^\./||') |
    while IFS= read -r sub; do
      echo "RMDir \"\$INSTDIR\\$(nsis_text "$(windows_path "$sub")")\""
    done
} >"$work/files.uninstall.nsh"

# The licence page shows Windows line ends.
sed 's/$/\r/' "$root/LICENSE" >"$work/LICENSE.txt"

makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="$version" -DPROGRAM_FOLDER="$folder" -DLICENSE_FILE="$work/LICENSE.txt" \
  -DICON_FILE="$root/packaging/icons/folder-analyzer.ico" -DFILE_LIST="$work/files" \
  -DWIZARD_BITMAPS="$here" -DOUTPUT_FILE="$output" "$here/folder-analyzer.nsi"
