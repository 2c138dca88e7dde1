#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with its own unlocked Secret
# Service (gnome-keyring), so credentials never touch the user's real keyring.
set -euo pipefail

if [[ -z "${QUORVANE_PRIVATE_BUS:-}" ]]; then
  export QUORVANE_PRIVATE_BUS=1
  exec dbus-run-session -- "$0" "$@"
fi

keyring_home=$(mktemp -d)
export XDG_DATA_HOME="$keyring_home/data" XDG_RUNTIME_DIR="$keyring_home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The daemon creates its default collection with the unlock password it reads
# from standard input; an empty one would leave the collection locked.
daemon_env=$(printf 'quorvane-private-keyring' |
  gnome-keyring-daemon --unlock --components=secrets --daemonize)
keyring_pid=$(sed -n 's/^GNOME_KEYRING_PID=//p' <<<"$daemon_env")

cleanup() {
  [[ -n "$keyring_pid" ]] && kill "$keyring_pid" 2>/dev/null || true
  rm -rf "$keyring_home"
}
trap cleanup EXIT

# The daemon claims its bus name a moment after it forks; a client asking
# earlier would have D-Bus activate a second, locked keyring.
for _ in $(seq 1 200); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
    grep -q 'boolean true'; then
    break
  fi
  sleep 0.05
done

"$@"
