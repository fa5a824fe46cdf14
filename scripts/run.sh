#!/usr/bin/env bash
# Installs what is missing, builds and starts the program. Arguments are passed on (application paths).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
# Only the program: the tests and benchmarks are built by scripts/test.sh and scripts/bench.sh.
"$root/scripts/build.sh" --target ubrel-parlomat "$root/build"
exec "$root/build/ubrel-parlomat" "$@"
