#!/usr/bin/env bash
# The main job: installs what is missing, builds, prints a label through the
# file port and says where the stream went.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DLQRX_BUILD_TESTS=OFF -DLQRX_BUILD_BENCH=OFF
out=${1:-$root/label.lqrx}
"$root/build/examples/print_label" "$out"
echo "The stream, with control bytes shown:"
od -An -c "$out"
