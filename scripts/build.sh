#!/usr/bin/env bash
# Configures (once) and builds incrementally: everything, or with --target only that target and what it
# needs. Usage: scripts/build.sh [--target name] [build-dir] [extra cmake args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=()
if [ "${1:-}" = "--target" ]; then
    [ $# -ge 2 ] || { echo "usage: scripts/build.sh [--target name] [build-dir] [extra cmake args...]" >&2; exit 2; }
    target=(--target "$2")
    shift 2
fi
dir=${1:-$root/build}
shift || true
if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$dir" -j"$(nproc)" "${target[@]}"
