#!/usr/bin/env bash
# Installs what is missing, builds and starts the program. Arguments are passed on (application paths).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build"
exec "$root/build/ubrel-parlomat" "$@"
