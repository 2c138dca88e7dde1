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
source scripts/sandbox-background.sh
start_sandbox build/debug/sandbox/quorvane-sandbox "$work"
base_url=$(sed -n 's/.*"dxtrade_url":"\([^"]*\)".*/\1/p' <<<"$sandbox_ready")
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
