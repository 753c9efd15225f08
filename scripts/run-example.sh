#!/usr/bin/env bash
# The main job: installs what is missing, builds, prints the sample shipping
# label through the library to lqrx-render listening as a loopback network
# printer (or, when that fails, to a file that lqrx-render then reads) and
# says where the label's picture went.
# Usage: scripts/run-example.sh [output folder]   (default: ./label-preview)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=stop-process.sh
source "$root/scripts/stop-process.sh"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DLQRX_BUILD_TESTS=OFF -DLQRX_BUILD_BENCH=OFF
out=$(realpath -m "${1:-$PWD/label-preview}")
mkdir -p "$out"
render="$root/build/tools/lqrx-render"
example="$root/build/examples/shipping_label"
log=$(mktemp)
errors=$(mktemp)
listener=""
# Stops the listener started below (by its process id), waiting a bounded time.
stop_listener() {
  [[ -n "$listener" ]] || return 0
  stop_process "$listener"
  listener=""
}
trap 'stop_listener; rm -f "$log" "$errors"' EXIT
clear_out() { rm -f "$out"/label-*.png "$out"/label-*.txt "$out/label.lqrx"; }
clear_out

printed=""
# The virtual printer on a free loopback port, for this one connection.
"$render" --out "$out" --summary --listen 127.0.0.1:0 --once >"$log" 2>&1 &
listener=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^listening on .* port \([0-9]*\)$/\1/p' "$log")
  [[ -n "$port" ]] && break
  kill -0 "$listener" 2>/dev/null || break
  sleep 0.05
done
if [[ -n "$port" ]] && timeout 60 "$example" "127.0.0.1:$port" 2>"$errors"; then
  # The label is drawn once the connection closes; the listener then ends.
  for _ in $(seq 300); do
    kill -0 "$listener" 2>/dev/null || break
    sleep 0.1
  done
  if ! kill -0 "$listener" 2>/dev/null; then
    status=0
    wait "$listener" || status=$?
    listener=""
    if ((status == 0)) && [[ -f "$out/label-0001.png" ]]; then
      printed="the loopback printer 127.0.0.1:$port"
    fi
  fi
fi
if [[ -z "$printed" ]]; then
  echo "run-example: the loopback printer could not be used; printing to a file instead" >&2
  [[ -s "$errors" ]] && cat "$errors" >&2
  stop_listener
  clear_out
  "$example" "$out/label.lqrx"
  "$render" --out "$out" --summary "$out/label.lqrx" >"$log"
  printed="the file $out/label.lqrx"
fi
cat "$out/label-0001.txt"
echo "run-example: printed through $printed"
echo "run-example: the label's picture is $out/label-0001.png"
