#!/usr/bin/env bash
# make-msi.sh PROGRAM_FOLDER VERSION OUTPUT.msi
# Builds the per-user installer (folder-analyzer.wxs) of the Windows program
# from PROGRAM_FOLDER, the folder the zip unpacks to, with Debian's wixl (and
# MinGW-w64's g++ for its custom action, running_check.cc):
# wixl-heat lists every file of the folder as a component, the script adds
# the removal of every folder, wixl compiles all into OUTPUT.msi. VERSION is the product version (three numbers);
# an installer of the same or a higher version replaces an installed one.
set -euo pipefail

# shellcheck source=installer_arguments.sh
source "$(dirname "${BASH_SOURCE[0]}")/installer_arguments.sh"

# wixl takes source files by paths relative to the .wxs files, so both
# sources and links to the inputs sit in one scratch folder.
cp "$here/folder-analyzer.wxs" "$work/"
ln -s "$folder" "$work/program"
ln -s "$root/packaging/icons/folder-analyzer.ico" "$work/folder-analyzer.ico"
# The custom action that refuses while the program runs, a DLL of its own
# with no runtime DLL beside Windows' own.
x86_64-w64-mingw32-g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror -shared -static \
  -o "$work/running_check.dll" "$here/running_check.cc" -lmsi -Wl,--kill-at
cd "$work"
find program/ -type f | LC_ALL=C sort |
  wixl-heat --prefix program/ --directory-ref INSTALLDIR --component-group ProgramFiles \
    --var var.ProgramFolder --win64 >heat.wxs
# wixl-heat names each folder with a random id on every run; the ids become
# names derived from the folder's path below the program folder, so that a
# folder has the same id, and its removal component below the same GUID, in
# every build.
# wixl-heat may list one folder twice (the program folder itself, ".", once
# before lib/ and once after it); the second gets the path and a count.
python3 - heat.wxs files.wxs <<'PY'
import hashlib, re, sys
path = []
seen = {}
out = []
for line in open(sys.argv[1], encoding="utf-8"):
    opened = re.search(r'<Directory Id="([^"]*)" Name="([^"]*)"', line)
    if opened:
        path.append(opened.group(2))
        key = "/".join(path)
        seen[key] = seen.get(key, 0) + 1
        if seen[key] > 1:
            key += "#%d" % seen[key]
        digest = hashlib.sha1(key.encode("utf-8")).hexdigest()[:32].upper()
        line = line.replace(opened.group(1), "dir" + digest, 1)
        if line.rstrip().endswith("/>"):
            path.pop()
    elif "</Directory>" in line:
        path.pop()
    out.append(line)
open(sys.argv[2], "w", encoding="utf-8").write("".join(out))
PY

# Windows Installer removes the folders it made only where the package says
# so: without a RemoveFolder entry for each, an uninstall left the folders
# that hold no file of their own (lib\tcl8) and those above them. Each entry
# sits in a component of its own, in the folder it removes (wixl takes no
# Directory attribute), keyed by a value under HKCU as a per-user component
# must be, with a GUID derived from the folder's id, which is derived from
# its path (above), so that both stay the same from one build to the next.
guid_of() {
  local hash
  hash=$(printf '%s' "$1" | sha1sum | cut -c1-32 | tr a-f A-F)
  echo "${hash:0:8}-${hash:8:4}-5${hash:13:3}-8${hash:17:3}-${hash:20:12}"
}
mapfile -t folders < <(grep -o '<Directory Id="[^"]*"' files.wxs | cut -d'"' -f2)
# The program's own folder goes too; %LOCALAPPDATA%\Programs above it is
# Windows' folder of per-user programs and stays.
folders+=(INSTALLDIR)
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

# The uninstall entry's size: the installed files, in KiB.
size_kib=$(( ($(find program/ -type f -printf '%s\n' | awk '{ s += $1 } END { print s }') + 1023) / 1024 ))

wixl --arch x64 --output "$output" \
  --define ProgramFolder=program --define Version="$version" --define Win64=yes \
  --define ProductName="Folder and Subfolder Analyzer" \
  --define Publisher="Folder Analyzer authors" \
  --define IconFile=folder-analyzer.ico --define SizeKiB="$size_kib" \
  folder-analyzer.wxs files.wxs folders.wxs

# Same-version upgrades, as WiX's AllowSameVersionUpgrades makes them: the
# row that finds older installs takes its upper bound, this version, as
# inclusive too (msidbUpgradeAttributesVersionMaxInclusive, 512).
msiinfo export "$output" Upgrade >Upgrade.idt
awk -F'\t' 'BEGIN { OFS = "\t" } { sub(/\r$/, "") } NR > 3 && $7 == "WIX_UPGRADE_DETECTED" { $5 = $5 + 512 } { print }' \
  Upgrade.idt >Upgrade.new.idt
mv Upgrade.new.idt Upgrade.idt
msibuild "$output" -i Upgrade.idt

# The older version goes right after InstallValidate, before anything of the
# new one is installed, as WiX's MajorUpgrade schedules it by default; wixl
# does so too, but moves it after InstallFinalize once the package has a
# custom action of its own. There, under wine's msiexec, removing the older
# product also removed the newer one's upgrade code, and the next upgrade
# found nothing to replace.
msiinfo export "$output" InstallExecuteSequence >InstallExecuteSequence.idt
awk -F'\t' 'BEGIN { OFS = "\t" } { sub(/\r$/, "") } NR > 3 && $1 == "RemoveExistingProducts" { $3 = 1401 } { print }' \
  InstallExecuteSequence.idt >InstallExecuteSequence.new.idt
mv InstallExecuteSequence.new.idt InstallExecuteSequence.idt
msibuild "$output" -i InstallExecuteSequence.idt
