#!/usr/bin/env bash
# Builds and runs every benchmark (offscreen, temporary HOME).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
for b in "$root"/build/benchmarks/bench_*; do
    # Only the programs: the build folder also holds the *_autogen folders.
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share QT_QPA_PLATFORM=offscreen \
        PARLOMAT_BUILD_DIR="$root/build" "$b"
done
