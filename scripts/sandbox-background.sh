# Sourced by scripts that need a running quorvane-sandbox:
#   start_sandbox BINARY WORK_DIR [EXTRA ARGUMENTS...]
# starts it on free loopback ports, waits for its ready file and sets
# sandbox_pid and sandbox_ready (the ready file's JSON text). The EXIT trap
# stops it and removes WORK_DIR.

sandbox_pid=""
sandbox_work=""
stop_sandbox() {
  if [[ -n "$sandbox_pid" ]]; then
    kill "$sandbox_pid" 2>/dev/null || true
    wait "$sandbox_pid" 2>/dev/null || true
  fi
  [[ -n "$sandbox_work" ]] && rm -rf "$sandbox_work"
}
trap stop_sandbox EXIT

start_sandbox() {
  local binary="$1"
  sandbox_work="$2"
  shift 2
  "$binary" --port 0 --tws-port 0 --ready-file "$sandbox_work/ready.json" "$@" \
    2>"$sandbox_work/sandbox.err" &
  sandbox_pid=$!
  for _ in $(seq 200); do
    [[ -s "$sandbox_work/ready.json" ]] && break
    if ! kill -0 "$sandbox_pid" 2>/dev/null; then
      break
    fi
    sleep 0.05
  done
  if [[ ! -s "$sandbox_work/ready.json" ]]; then
    echo "the sandbox did not start:" >&2
    cat "$sandbox_work/sandbox.err" >&2
    return 1
  fi
  sandbox_ready="$(cat "$sandbox_work/ready.json")"
}
