#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds, runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# (run-example.sh builds the same folder without the tests and benchmarks.)
"$root/scripts/build.sh" "$root/build" -DLQRX_BUILD_TESTS=ON -DLQRX_BUILD_BENCH=ON
cd "$root/build"
ctest --output-on-failure -j "$(nproc)"
