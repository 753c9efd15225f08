#!/usr/bin/env bash
# Builds the tests and lqrx-render with ThreadSanitizer (clang, into
# build-tsan) and runs every test of lqrx_tests: jobs composing on threads of
# their own, the port library's devices and connections, the virtual
# printer's server and its connection threads. Any report, from the tests or
# from an lqrx-render they start, fails the run (halt_on_error: the first
# report ends the program that made it).
# LQRX_JOBS sets the parallel build jobs (default: the number of processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build-tsan
jobs=${LQRX_JOBS:-$(nproc)}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLQRX_SANITIZE=thread -DLQRX_BUILD_TESTS=ON \
  -DLQRX_BUILD_BENCH=OFF -DLQRX_BUILD_EXAMPLES=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir" -j "$jobs" --target lqrx_tests lqrx-render
rm -f "$dir"/tsan-report.*
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp log_path=$dir/tsan-report"
status=0
# What a program holds is not measured here: the sanitizer's own memory is
# several times the program's.
(cd "$dir" && ./tests/lqrx_tests --gtest_filter='-EmulatorServer.WhatAStreamMakesThePrinterHoldStaysBounded') ||
  status=$?
shopt -s nullglob
reports=("$dir"/tsan-report.*)
if ((${#reports[@]} > 0)); then
  cat "${reports[@]}" >&2
  echo "tsan: ${#reports[@]} report(s)" >&2
  exit 1
fi
if ((status != 0)); then
  echo "tsan: the tests failed (status $status)" >&2
fi
exit "$status"
