#!/usr/bin/env bash
# Builds the two libraries (liblqrx and liblqrxport) with GCC and every
# warning an error, -Wshadow and -Wconversion included: scripts/warnings.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build-warnings
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_CXX_FLAGS=-Werror \
  -DLQRX_BUILD_TESTS=OFF -DLQRX_BUILD_BENCH=OFF -DLQRX_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target lqrx lqrxport
echo "warnings: liblqrx and liblqrxport build without a warning"
