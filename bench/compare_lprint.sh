#!/usr/bin/env bash
# lqrx-printer-app side by side with Debian's lprint (a PAPPL printer
# application for ZPL label printers) in one run: compare_lprint.sh [build folder, default ./build]
#
# Both servers run with temporary state folders on loopback ports, each with
# a printer whose device is a loopback sink (lprint: the ZPL 4-inch 203 dpi
# direct thermal driver), in a network namespace of their own with only the
# loopback interface up (lprint listens on every address) and with no way to
# Avahi (no DNS-SD registration). The same 4 x 6 inch label at 203 dpi is
# printed with ipptool: the time per job from Print-Job to the last byte at
# the printer, labels per second for one client sending 100 jobs and for four
# clients sending 100 jobs each at once (every label counted at the sink),
# copies=3 (the stream and its labels), and the servers' resident memory.
# LQRX_COMPARE_CPUS=0,1 keeps both on two cores. Needs ipptool (cups-ipp-utils), lprint, python3, and root or user namespaces.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
for tool in ipptool python3 unshare; do
  command -v "$tool" >/dev/null || { echo "compare_lprint.sh: $tool is missing" >&2; exit 1; }
done
[ -x /usr/bin/lprint ] || { echo "compare_lprint.sh: lprint is missing (apt-get install lprint)" >&2; exit 1; }
app=$build/apps/printer-app/lqrx-printer-app
render=$build/tools/lqrx-render
[ -x "$app" ] && [ -x "$render" ] || { echo "compare_lprint.sh: build lqrx-printer-app and lqrx-render first" >&2; exit 1; }

if [ "${LQRX_COMPARE_INSIDE:-}" != 1 ]; then
  # A network and mount namespace of its own (as root, or as a user mapped to root in one).
  flags=(-n -m)
  [ "$(id -u)" = 0 ] || flags+=(-r)
  exec env LQRX_COMPARE_INSIDE=1 unshare "${flags[@]}" "$0" "$build"
fi
ip link set lo up
up=$(ip -o link show up | awk -F': ' '{print $2}' | tr '\n' ' ')
[ "$up" = "lo " ] || { echo "compare_lprint.sh: interfaces up besides loopback: $up" >&2; exit 1; }
# No DNS-SD: Avahi's socket is hidden.
mount --make-rprivate / 2>/dev/null || true
if [ -d /run/avahi-daemon ]; then mount -t tmpfs none /run/avahi-daemon; fi
echo "network interfaces up: $up; Avahi reachable: $([ -S /run/avahi-daemon/socket ] && echo yes || echo no)"
# LQRX_COMPARE_CPUS=0,1 runs both on those cores only (as a machine of two).
pin=()
[ -n "${LQRX_COMPARE_CPUS:-}" ] && pin=(taskset -c "$LQRX_COMPARE_CPUS")
exec "${pin[@]}" python3 "$root/bench/printer_app_measures.py" --lqrx "$app" --render "$render" --lprint /usr/bin/lprint
