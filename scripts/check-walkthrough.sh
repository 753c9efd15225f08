#!/usr/bin/env bash
# Runs the printer application's walk-through of README.md as printed: every
# line of its shell blocks (between the "walkthrough:begin" and
# "walkthrough:end" marks), in order, in one shell, with the build's
# lqrx-printer-app and lqrx-render first on PATH, then checks that the PDF
# it prints reached lqrx-render as a 2 x 1 inch label at 203 dpi. Lines of a
# block marked "walkthrough:not-run" (the systemd service) are shown, not
# run; the unit they start is checked as cmake installs it instead.
#
# Run as root it runs in namespaces of its own: a network namespace with
# only the loopback interface (the fixed ports of the walk-through are its
# own, and nothing reaches the network), and a mount namespace with /run on
# a tmpfs (the server's root socket and the CUPS socket are its own); there a
# private CUPS scheduler plays the system's, on 127.0.0.1:631 and
# /run/cups/cups.sock, so that lpadmin and lp run as printed. HOME and
# TMPDIR are a temporary folder. DNS-SD is off (LQRX_DNSSD=0): no multicast.
# Every wait is bounded; what it started is stopped by its process id.
# Usage: scripts/check-walkthrough.sh [build folder]   (default: ./build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
# shellcheck source=stop-process.sh
source "$root/scripts/stop-process.sh"

if [[ "${CHECK_WALKTHROUGH_INSIDE:-}" != 1 ]]; then
  [[ -x "$build/apps/printer-app/lqrx-printer-app" ]] || {
    echo "check-walkthrough: no $build/apps/printer-app/lqrx-printer-app (build first)" >&2
    exit 2
  }
  if [[ $(id -u) -ne 0 ]]; then
    echo "check-walkthrough: run it as root (it makes namespaces of its own)" >&2
    exit 2
  fi
  export CHECK_WALKTHROUGH_INSIDE=1
  exec unshare --mount --net --fork -- "$0" "$build"
fi

mount -t tmpfs tmpfs /run
ip link set lo up
work=$(mktemp -d /tmp/lqrx-walkthrough.XXXXXX)
chmod 755 "$work"
mkdir -p "$work/home" "$work/tmp"
export HOME="$work/home" TMPDIR="$work/tmp" LQRX_DNSSD=0
export PATH="$build/apps/printer-app:$build/tools:$PATH"
started=()
# Stops what this script started, newest first, each by its process id
# within five seconds.
stop_all() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    stop_process "${started[i]}"
  done
  started=()
}
trap 'stop_all; rm -rf "$work"' EXIT

# Listening TCP sockets of the namespace.
listening() { ss -Hltn | wc -l; }

# The system's CUPS scheduler, for lpadmin and lp.
cups="$work/cups"
mkdir -p "$cups"/{conf,spool,cache,state,log,tmp} /run/cups
chmod 1777 "$cups/tmp"
cat >"$cups/conf/cupsd.conf" <<EOF
Listen 127.0.0.1:631
Listen /run/cups/cups.sock
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
LogLevel debug
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat >"$cups/conf/cups-files.conf" <<EOF
ServerRoot $cups/conf
ServerBin /usr/lib/cups
DataDir /usr/share/cups
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/state
TempDir $cups/tmp
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
Printcap $cups/printcap
EOF
/usr/sbin/cupsd -f -c "$cups/conf/cupsd.conf" -s "$cups/conf/cups-files.conf" >"$cups/log/stderr" 2>&1 &
started+=($!)
for _ in $(seq 100); do
  [[ -S /run/cups/cups.sock ]] && break
  sleep 0.1
done
[[ -S /run/cups/cups.sock ]] || { echo "check-walkthrough: the CUPS scheduler did not start" >&2; cat "$cups/log/stderr" >&2; exit 1; }

# The PDF of the walk-through: one page of 2 x 1 inches, a box and a word.
cd "$HOME"
cat >label.ps <<'EOF'
%!PS
<< /PageSize [144 72] >> setpagedevice
3 setlinewidth 7.5 7.5 129 57 rectstroke
18 18 36 36 rectfill
/Helvetica-Bold findfont 22 scalefont setfont 64 27 moveto (LQRX) show
showpage
EOF
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile=label.pdf label.ps

# A driverless queue is ready once the scheduler has made its PPD, which it
# does in the background after lpadmin returns (a job that comes before is
# aborted): it then has the PPD's make and model. As a user would wait for
# it, within ten seconds.
cat >"$work/queue-ready.test" <<'EOF'
{
 OPERATION Get-Printer-Attributes
 GROUP operation-attributes-tag
 ATTR charset attributes-charset utf-8
 ATTR naturalLanguage attributes-natural-language en
 ATTR uri printer-uri $uri
 ATTR keyword requested-attributes printer-make-and-model
 STATUS successful-ok
 EXPECT printer-make-and-model WITH-VALUE "/ - IPP Everywhere$/"
}
EOF
wait_for_queue() {
  for _ in $(seq 100); do
    ipptool -q -T 5 "ipp://localhost/printers/$1" "$work/queue-ready.test" && return 0
    sleep 0.1
  done
  echo "check-walkthrough: the queue $1 got no PPD" >&2
  exit 1
}

# The blocks, line by line, in this shell.
run_line() {
  local line=$1 before
  echo "\$ $line"
  if [[ "$line" =~ \&[[:space:]]*(#.*)?$ ]]; then
    # A program started in the background: ready once it listens (as a
    # user would wait for it), within ten seconds.
    before=$(listening)
    eval "$line"
    started+=($!)
    for _ in $(seq 100); do
      (($(listening) > before)) && break
      sleep 0.1
    done
    (($(listening) > before)) || { echo "check-walkthrough: it did not start listening" >&2; exit 1; }
  else
    eval "$line"
    if [[ "$line" =~ ^lpadmin\ .*-p\ ([^ ]+).*-m\ everywhere ]]; then wait_for_queue "${BASH_REMATCH[1]}"; fi
  fi
}
in_walkthrough=0 in_block=0 not_run=0 pending=""
while IFS= read -r line; do
  case "$line" in
  "<!-- walkthrough:begin -->") in_walkthrough=1; continue ;;
  "<!-- walkthrough:end -->") in_walkthrough=0; continue ;;
  esac
  ((in_walkthrough)) || continue
  [[ "$line" =~ ^[[:space:]]*"<!-- walkthrough:not-run -->"$ ]] && { not_run=1; continue; }
  if [[ "$line" =~ ^[[:space:]]*\`\`\`sh$ ]]; then in_block=1; continue; fi
  if [[ "$line" =~ ^[[:space:]]*\`\`\`$ ]]; then in_block=0; not_run=0; continue; fi
  ((in_block)) || continue
  line="${line#"${line%%[![:space:]]*}"}"
  # A line continued on the next one.
  if [[ "$line" == *\\ ]]; then
    pending+="${line%\\}"
    continue
  fi
  line="$pending$line"
  pending=""
  [[ -z "$line" || "$line" == \#* ]] && continue
  if ((not_run)); then echo "(not run here) \$ $line"; else run_line "$line"; fi
done <"$root/README.md"

# The label: lqrx-render draws it once the connection ends.
summary="$HOME/labels/label-0001.txt"
for _ in $(seq 300); do
  [[ -f "$summary" ]] && break
  sleep 0.1
done
[[ -f "$summary" ]] || {
  echo "check-walkthrough: no label in $HOME/labels" >&2
  grep -E '^[EW] |\[Job 1\] (Request file type|Auto-typing|[0-9]+ filters|File of type)' "$cups/log/error_log" >&2 || true
  grep -h '^\*cupsFilter' "$cups"/conf/ppd/*.ppd >&2 || true
  exit 1
}
cat "$summary"
grep -q "LQRXPAGE: 406 x 203," "$summary" || { echo "check-walkthrough: the label is not the 2 x 1 inch page at 203 dpi" >&2; exit 1; }

# The service: the unit as cmake installs it starts the installed program.
dest="$work/dest"
DESTDIR="$dest" cmake --install "$build" >/dev/null
unit=$(find "$dest" -name lqrx-printer-app.service | head -n1)
[[ -n "$unit" ]] || { echo "check-walkthrough: cmake --install installs no systemd unit" >&2; exit 1; }
program=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")
[[ -x "$dest$program" ]] || { echo "check-walkthrough: the unit starts $program, which is not installed" >&2; exit 1; }
echo "check-walkthrough: the walk-through ran as printed; the label is $summary (shown above)"
