#!/usr/bin/env bash
# make-msi.sh PROGRAM_FOLDER VERSION OUTPUT.msi
# Builds the per-user installer (folder-analyzer.wxs) of the Windows program
# from PROGRAM_FOLDER, the folder the zip unpacks to, with Debian's wixl:
# wixl-heat lists every file of the folder as a component, the script adds
# the removal of every folder, wixl compiles all into OUTPUT.msi. VERSION is the product version (three numbers);
# an installer of a higher version replaces an installed lower one.
set -euo pipefail

folder=$(cd "$1" && pwd)
version=$2
output=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $output in /*) ;; *) output="$PWD/$output" ;; esac

# wixl takes source files by paths relative to the .wxs files, so both
# sources and links to the inputs sit in one scratch folder.
cp "$here/folder-analyzer.wxs" "$work/"
ln -s "$folder" "$work/program"
ln -s "$root/packaging/icons/folder-analyzer.ico" "$work/folder-analyzer.ico"
cd "$work"
find program/ -type f | LC_ALL=C sort |
  wixl-heat --prefix program/ --directory-ref INSTALLDIR --component-group ProgramFiles \
    --var var.ProgramFolder --win64 >files.wxs

# Windows Installer removes the folders it made only where the package says
# so: without a RemoveFolder entry for each, an uninstall left the folders
# that hold no file of their own (lib\tcl8) and those above them. Each entry
# sits in a component of its own, in the folder it removes (wixl takes no
# Directory attribute), keyed by a value under HKCU as a per-user component
# must be, with a GUID derived from the folder's id so that it stays the same
# from one build to the next.
guid_of() {
  local hash
  hash=$(printf '%s' "$1" | sha1sum | cut -c1-32 | tr a-f A-F)
  echo "${hash:0:8}-${hash:8:4}-5${hash:13:3}-8${hash:17:3}-${hash:20:12}"
}
mapfile -t folders < <(grep -o '<Directory Id="[^"]*"' files.wxs | cut -d'"' -f2)
folders+=(INSTALLDIR UserProgramsFolder)
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">'
  echo '  <Fragment>'
  for folder in "${folders[@]}"; do
    cat <<WXS
    <DirectoryRef Id="$folder">
      <Component Id="Remove_$folder" Guid="$(guid_of "folder-analyzer remove folder $folder")">
        <RemoveFolder Id="Remove_$folder" On="uninstall"/>
        <RegistryValue Root="HKCU" Key="Software\Folder Analyzer\Folders" Name="$folder"
                       Type="integer" Value="1" KeyPath="yes"/>
      </Component>
    </DirectoryRef>
WXS
  done
  echo '    <ComponentGroup Id="ProgramFolders">'
  for folder in "${folders[@]}"; do
    echo "      <ComponentRef Id=\"Remove_$folder\"/>"
  done
  echo '    </ComponentGroup>'
  echo '  </Fragment>'
  echo '</Wix>'
} >folders.wxs

wixl --arch x64 --output "$output" \
  --define ProgramFolder=program --define Version="$version" --define Win64=yes \
  --define ProductName="Folder and Subfolder Analyzer" \
  --define Publisher="Folder Analyzer authors" \
  --define IconFile=folder-analyzer.ico \
  folder-analyzer.wxs files.wxs folders.wxs
