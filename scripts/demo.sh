#!/usr/bin/env bash
# The demo: installs what is missing, builds the client and the sandbox,
# starts the sandbox's DXtrade platform with its default scenario on a free
# loopback port, and runs `quorvane-cli status` against it inside a private
# Secret Service session. The demo configuration carries the sandbox's demo
# credentials; the run moves them into that session's keyring and rewrites
# the file without them. Everything it started is stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset debug >/dev/null
cmake --build --preset debug --target quorvane-cli quorvane-sandbox

work=$(mktemp -d)
sandbox_pid=""
cleanup() {
  if [[ -n "$sandbox_pid" ]]; then
    kill "$sandbox_pid" 2>/dev/null || true
    wait "$sandbox_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

build/debug/sandbox/quorvane-sandbox --port 0 --tws-port 0 --ready-file "$work/ready.json" \
  2>"$work/sandbox.log" &
sandbox_pid=$!
for _ in $(seq 1 200); do
  [[ -s "$work/ready.json" ]] && break
  if ! kill -0 "$sandbox_pid" 2>/dev/null; then
    cat "$work/sandbox.log" >&2
    exit 1
  fi
  sleep 0.05
done
base_url=$(sed -n 's/.*"dxtrade_url":"\([^"]*\)".*/\1/p' "$work/ready.json")
if [[ -z "$base_url" ]]; then
  echo "the sandbox did not start" >&2
  exit 1
fi

cat >"$work/config.toml" <<TOML
[broker]
broker_type = "dxtrade"
base_url = "$base_url"
username = "demo"
password = "demo"

[account]
id = "DXP-1001"
TOML

scripts/with-secret-service.sh build/debug/cli/quorvane-cli --config "$work/config.toml" status
