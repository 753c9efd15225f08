#!/usr/bin/env bash
# The Windows build's tests: installs what is missing (MinGW-w64, 32- and
# 64-bit Wine, GoogleTest's sources), builds GoogleTest and both DLLs with
# their tests for each architecture, and runs the tests under Wine in a
# private, headless Wine prefix.
#   scripts/test-windows.sh [i686|x86_64|both]
# LQRX_WINDOWS_BUILD_ROOT moves the build folders (default: the source tree);
# LQRX_JOBS sets the parallel jobs (default: the number of processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-both}
out=${LQRX_WINDOWS_BUILD_ROOT:-$root}
jobs=${LQRX_JOBS:-$(nproc)}
case $arch in
  i686) arches=(i686) ;;
  x86_64) arches=(x86_64) ;;
  both) arches=(i686 x86_64) ;;
  *) echo "usage: $0 [i686|x86_64|both]" >&2; exit 2 ;;
esac

# What the build and Wine need. 32-bit Wine comes from the i386 architecture.
packages=(cmake ninja-build g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix gcc-mingw-w64-i686-posix
          gcc-mingw-w64-x86-64-posix binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 googletest wine wine64
          wine32:i386 fonts-liberation)
missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "test-windows: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# One private prefix for all the tests, headless, with no Mono or Gecko
# installer and no Wine debug output; its server is started once (so no test
# waits for Wine's services) and stopped at the end, whatever happens.
export WINEPREFIX=$out/build-wine-prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
stop_wine() { WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
mkdir -p "$WINEPREFIX"
# (The server and Wine's services outlive the commands that start them: they
# are given no terminal and none of this script's output. Started here, none
# of them holds a test's output open, which CTest would wait for.)
# (A server that already runs for the prefix is used as it is.)
wineserver -p </dev/null >/dev/null 2>&1 || true
wineboot -i </dev/null >/dev/null 2>&1
# The Liberation faces stand in for the Windows fonts the tests ask for.
wine regedit /S "$(winepath -w "$root/tests/windows/wine-fonts.reg")" </dev/null >/dev/null 2>&1

status=0
for a in "${arches[@]}"; do
  if [ "$a" = i686 ]; then dir=$out/build-win32; else dir=$out/build-win64; fi
  toolchain=$root/cmake/toolchain-mingw-$a.cmake
  gtest=$dir/googletest-install
  if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$dir/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
          -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
    cmake --build "$dir/googletest" -j "$jobs" >/dev/null
    cmake --install "$dir/googletest" >/dev/null
  fi
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DLQRX_BUILD_TESTS=ON \
        -DLQRX_BUILD_BENCH=OFF -DLQRX_BUILD_EXAMPLES=ON -DLQRX_WINDOWS_WERROR=ON -DGTest_DIR="$gtest/lib/cmake/GTest" \
        -DCMAKE_CROSSCOMPILING_EMULATOR=wine >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs") || status=1
done
exit $status
