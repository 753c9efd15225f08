#!/usr/bin/env bash
# The picture benchmarks side by side with Pillow doing the same work, each
# in one process: compare_pillow.sh [build folder, default ./build]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
folder=$(mktemp -d /tmp/lqrx-pictures-XXXXXX)
trap 'rm -rf "$folder"' EXIT
LQRX_BENCH_PICTURES="$folder" "$build/bench/bench_pictures" --benchmark_min_time=2 \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true | grep -E "median|Benchmark|---"
# Debian's Python with Debian's Pillow (python3-pil).
/usr/bin/python3 "$root/bench/pillow_pictures.py" "$folder"
