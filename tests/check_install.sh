#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as applications do:
# the example program built with pkg-config lqrx; the installed lqrx-render;
# a CMake application that finds the package (find_package(lqrx)); and a
# CMake project that builds the library as a part of its own
# (add_subdirectory) without the tests' dependencies. The CMake applications
# and lqrx-render run without LD_LIBRARY_PATH.
set -euo pipefail
build=$1
source=$(cd "$2" && pwd)
prefix=$(mktemp -d /tmp/lqrx-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
pcdir=$(dirname "$(find "$prefix" -name lqrx.pc | head -n 1)")
export PKG_CONFIG_PATH=$pcdir
cc -Wall -Wextra -o "$prefix/print_label" "$source/examples/print_label.c" $(pkg-config --cflags --libs lqrx)
libdir=$(pkg-config --variable=libdir lqrx)
[[ -f "$libdir/liblqrx-preview.so" ]] || { echo "liblqrx-preview.so is not installed beside liblqrx.so"; exit 1; }
LD_LIBRARY_PATH=$libdir "$prefix/print_label" "$prefix/label.lqrx"
expected=$(printf '\002m\r\n\002L\r\nD11\r\n121100000300050Hello from liblqrx\r\n^01\r\nQ0001\r\nE\r\n' | od -An -c)
actual=$(od -An -c "$prefix/label.lqrx")
[[ "$actual" == "$expected" ]] || { echo "unexpected stream:"; echo "$actual"; exit 1; }
grep -qx 'License: MIT' "$pcdir/lqrx.pc" || { echo "lqrx.pc names no licence"; exit 1; }
[[ -f "$prefix/share/man/man1/lqrx-render.1" ]] || { echo "lqrx-render's manual page is not installed"; exit 1; }
[[ -f "$prefix/share/man/man1/lqrx-make-chinese-fonts.1" ]] || { echo "lqrx-make-chinese-fonts' manual page is not installed"; exit 1; }
echo "installed library, pkg-config and the port library beside it work"

# What is installed runs as installed.
env -u LD_LIBRARY_PATH "$prefix/bin/lqrx-render" --help >/dev/null
echo "the installed lqrx-render runs"
env -u LD_LIBRARY_PATH "$prefix/bin/lqrx-make-chinese-fonts" "$prefix/share/lqrx-fonts" 2>/dev/null
[[ -s "$prefix/share/lqrx-fonts/STDFONT.24" ]] || { echo "the installed lqrx-make-chinese-fonts wrote no fonts"; exit 1; }
echo "the installed lqrx-make-chinese-fonts runs"

# One label of K_Print_Out(1, 1, 1, 1), as the CMake applications print it.
one_label=$(printf '\002L\r\nD11\r\n^01\r\nQ0001\r\nE\r\n' | od -An -c)
run_consumer() {  # run_consumer FOLDER: runs FOLDER/consumer and checks its label
  env -u LD_LIBRARY_PATH "$1/consumer" "$1/label.lqrx"
  actual=$(od -An -c "$1/label.lqrx")
  [[ "$actual" == "$one_label" ]] || { echo "$1: unexpected stream:"; echo "$actual"; exit 1; }
}
jobs=$(nproc)
((jobs > 8)) && jobs=8
major=$(sed -n 's/^#define LQRX_VERSION_MAJOR \([0-9]*\)$/\1/p' "$prefix/include/lqrx_version.h")

cmake -S "$source/tests/install/find_package" -B "$prefix/find_package" -DCMAKE_PREFIX_PATH="$prefix" \
  -DLQRX_MAJOR="$major" >/dev/null
cmake --build "$prefix/find_package" -j "$jobs" >/dev/null
run_consumer "$prefix/find_package"
echo "find_package(lqrx) gives lqrx::lqrx, and its application runs"

cmake -S "$source/tests/install/subdirectory" -B "$prefix/subdirectory" -DLQRX_SOURCE="$source" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_ZXing=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON --no-warn-unused-cli >/dev/null
cmake --build "$prefix/subdirectory" --target consumer -j "$jobs" >/dev/null
run_consumer "$prefix/subdirectory"
echo "add_subdirectory builds liblqrx without GoogleTest, ZXing or Google Benchmark, and its application runs"
