#!/usr/bin/env bash
# The main job: installs what is missing, builds, prints the sample shipping
# label through the library to lqrx-render listening as a loopback network
# printer (or, when the port library cannot reach it, to a file that
# lqrx-render then reads) and says where the label's picture went.
# Usage: scripts/run-example.sh [output folder]   (default: ./label-preview)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DLQRX_BUILD_TESTS=OFF -DLQRX_BUILD_BENCH=OFF
out=$(realpath -m "${1:-$PWD/label-preview}")
mkdir -p "$out"
rm -f "$out"/label-*.png "$out"/label-*.txt
render="$root/build/tools/lqrx-render"
example="$root/build/examples/shipping_label"
log=$(mktemp)
trap 'rm -f "$log"' EXIT

printed=""
if [[ -x "$example" ]]; then
  # The virtual printer on a free loopback port, for this one connection.
  "$render" --out "$out" --summary --listen 127.0.0.1:0 --once >"$log" 2>&1 &
  listener=$!
  port=""
  for _ in $(seq 100); do
    port=$(sed -n 's/^listening on .* port \([0-9]*\)$/\1/p' "$log")
    [[ -n "$port" ]] && break
    sleep 0.05
  done
  if [[ -n "$port" ]] && "$example" "127.0.0.1:$port" 2>/dev/null; then
    wait "$listener"
    printed="the loopback printer 127.0.0.1:$port"
  else
    kill "$listener" 2>/dev/null || true
    wait "$listener" 2>/dev/null || true
  fi
else
  # Before the label commands are built in, the plain example's empty label.
  example="$root/build/examples/print_label"
fi
if [[ -z "$printed" ]]; then
  "$example" "$out/label.lqrx"
  "$render" --out "$out" --summary "$out/label.lqrx" >"$log"
  printed="the file $out/label.lqrx"
fi
cat "$out/label-0001.txt"
echo "run-example: printed through $printed"
echo "run-example: the label's picture is $out/label-0001.png"
