# shellcheck shell=bash
# Sourced by the scripts that install Debian packages. While the system
# installs its own updates (unattended-upgrades, a package manager window)
# it holds apt's locks for minutes; the scripts wait for them, up to
# APT_LOCK_WAIT seconds, instead of failing at once.
APT_LOCK_WAIT=600

# apt-get with a wait for dpkg's lock; apt-get waits by itself.
apt_get() {
  apt-get -o DPkg::Lock::Timeout="$APT_LOCK_WAIT" "$@"
}

# apt-get update, which takes the package lists' lock and does not wait for
# it (apt 2.6 applies DPkg::Lock::Timeout to dpkg's lock alone): tried again
# while another apt holds the lock, failing at once on any other error.
# Its output goes to standard error.
update_package_lists() {
  local log deadline=$((SECONDS + APT_LOCK_WAIT))
  log=$(mktemp)
  until apt_get update >&2 2>"$log"; do
    cat "$log" >&2
    if ! grep -q 'Could not get lock' "$log" || ((SECONDS >= deadline)); then
      rm -f "$log"
      return 1
    fi
    echo "waiting for another package manager to finish" >&2
    sleep 5
  done
  cat "$log" >&2
  rm -f "$log"
}
