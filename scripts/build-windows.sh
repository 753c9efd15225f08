#!/usr/bin/env bash
# Cross-builds lqrx.dll and lqrxport.dll with MinGW-w64:
#   scripts/build-windows.sh [i686|x86_64|both] [cmake options...]
# 32-bit into build-win32/, 64-bit into build-win64/ (LQRX_WINDOWS_BUILD_ROOT
# moves both folders).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-both}
shift || true
out=${LQRX_WINDOWS_BUILD_ROOT:-$root}
case $arch in
  i686) arches=(i686) ;;
  x86_64) arches=(x86_64) ;;
  both) arches=(i686 x86_64) ;;
  *) echo "usage: $0 [i686|x86_64|both] [cmake options...]" >&2; exit 2 ;;
esac
for a in "${arches[@]}"; do
  if [ "$a" = i686 ]; then dir=$out/build-win32; else dir=$out/build-win64; fi
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$a.cmake" \
        -DLQRX_BUILD_TESTS=OFF -DLQRX_BUILD_BENCH=OFF -DLQRX_BUILD_EXAMPLES=OFF "$@" >/dev/null
  cmake --build "$dir" -j "${LQRX_JOBS:-$(nproc)}"
done
