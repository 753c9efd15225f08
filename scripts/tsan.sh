#!/usr/bin/env bash
# Builds the tests and lqrx-render with ThreadSanitizer (clang, into
# build-tsan) and runs every test of lqrx_tests: jobs composing on threads of
# their own, the port library's devices and connections, the virtual
# printer's server and its connection threads; where PAPPL is found, also the
# printer application's tests against the application built the same way
# (printers and jobs on PAPPL's threads, clients at once, the web page). Any report, from the tests or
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
targets=(lqrx_tests lqrx-render)
app=0
help=$(cmake --build "$dir" --target help)
if grep -q '^lqrx_printer_app_tests:' <<<"$help"; then
  targets+=(lqrx-printer-app lqrx_printer_app_tests)
  app=1
fi
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
rm -f "$dir"/tsan-report.*
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp log_path=$dir/tsan-report"
status=0
# What a program holds is not measured here: the sanitizer's own memory is
# several times the program's.
(cd "$dir" && ./tests/lqrx_tests --gtest_filter='-EmulatorServer.WhatAStreamMakesThePrinterHoldStaysBounded') ||
  status=$?
if ((app)); then
  # 77: skipped (no ipptool).
  (cd "$dir" && ./tests/printer_app/lqrx_printer_app_tests) || { rc=$?; ((rc == 77)) || status=$rc; }
fi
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
