#!/usr/bin/env bash
# Builds the libFuzzer targets with AddressSanitizer and UBSan and runs each
# for a bounded time: scripts/fuzz.sh [seconds per target]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build-fuzz" -DCMAKE_BUILD_TYPE=Debug -DLQRX_BUILD_FUZZ=ON \
  -DLQRX_SANITIZE=address,undefined -DLQRX_BUILD_TESTS=OFF -DLQRX_BUILD_BENCH=OFF -DLQRX_BUILD_EXAMPLES=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
export LSAN_OPTIONS=suppressions=$root/scripts/lsan-fuzz.supp
shopt -s nullglob
targets=("$root"/build-fuzz/fuzz/fuzz_*)
if ((${#targets[@]} == 0)); then echo "fuzz: no targets"; exit 0; fi
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus="$root/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [[ -d "$root/fuzz/seeds/$name" ]] && seeds=("$root/fuzz/seeds/$name")
  echo "fuzz: $name for ${seconds}s"
  (cd "$root/build-fuzz" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -artifact_prefix="$root/build-fuzz/$name-" "$corpus" "${seeds[@]}" 2>&1 | tail -n 3)
done
