#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds and runs the example
# program as an application would: with pkg-config lqrx.
set -euo pipefail
build=$1
source=$2
prefix=$(mktemp -d /tmp/lqrx-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
pcdir=$(dirname "$(find "$prefix" -name lqrx.pc | head -n 1)")
export PKG_CONFIG_PATH=$pcdir
cc -Wall -Wextra -o "$prefix/print_label" "$source/examples/print_label.c" $(pkg-config --cflags --libs lqrx)
libdir=$(pkg-config --variable=libdir lqrx)
LD_LIBRARY_PATH=$libdir "$prefix/print_label" "$prefix/label.lqrx"
expected=$(printf '\002m\r\n\002L\r\nD11\r\n121100000300050Hello from liblqrx\r\n^01\r\nQ0001\r\nE\r\n' | od -An -c)
actual=$(od -An -c "$prefix/label.lqrx")
[[ "$actual" == "$expected" ]] || { echo "unexpected stream:"; echo "$actual"; exit 1; }
[[ -f "$prefix/share/man/man1/lqrx-render.1" ]] || { echo "lqrx-render's manual page is not installed"; exit 1; }
echo "installed library, pkg-config and the port library beside it work"
