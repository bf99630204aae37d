#!/bin/sh
# run_with_keyring.sh CMD...: runs CMD in a private D-Bus session with an unlocked
# Secret Service (gnome-keyring) whose keyrings live in a throw-away home.
set -e
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/home" "$T/run"
chmod 700 "$T/run"
export HOME="$T/home" XDG_RUNTIME_DIR="$T/run" XDG_DATA_HOME="$T/home/.local/share"
dbus-run-session -- sh -c 'printf %s test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' sh "$@"
