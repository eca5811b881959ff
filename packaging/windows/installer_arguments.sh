# Sourced by make-msi.sh and make-setup.sh, which take the same three
# arguments, PROGRAM_FOLDER VERSION OUTPUT: sets folder (absolute), version,
# output (absolute), here (this folder), root (the repository) and work, a
# scratch folder removed when the script exits.
folder=$(cd "$1" && pwd)
version=$2
output=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $output in /*) ;; *) output="$PWD/$output" ;; esac
