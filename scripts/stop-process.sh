# Sourced by the scripts that start programs of their own: stop_process PID
# stops that one process (SIGTERM, then SIGKILL after five seconds) and
# reaps it; a process already gone is no error.
stop_process() {
  local pid=$1
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
