#!/usr/bin/env bash
# Shows what the client prints against the sandbox:
#   scripts/demo-run.sh QUORVANE_CLI QUORVANE_SANDBOX
# starts the sandbox (its DXtrade platform and its TWS gateway, default
# scenarios, free loopback ports) and, inside a private Secret Service
# session, runs DXtrade `status`, `positions`, `orders` and `accounts` and
# Interactive Brokers `status`, each after a heading line. The DXtrade
# configuration carries the sandbox's demo credentials; the first run moves
# them into that session's keyring and rewrites the file without them.
# Everything it started is stopped at the end.
set -euo pipefail
scripts="$(cd "$(dirname "$0")" && pwd)"
cli="$1"
sandbox="$2"

work=$(mktemp -d)
source "$scripts/sandbox-background.sh"
start_sandbox "$sandbox" "$work"
ready_member() {
  sed -n "s/.*\"$1\":\"\\{0,1\\}\\([^\",}]*\\).*/\\1/p" <<<"$sandbox_ready"
}
base_url=$(ready_member dxtrade_url)
tws_port=$(ready_member tws_port)
if [[ -z "$base_url" || -z "$tws_port" ]]; then
  echo "the sandbox did not report its ports: $sandbox_ready" >&2
  exit 1
fi

cat >"$work/dxtrade.toml" <<TOML
[broker]
broker_type = "dxtrade"
base_url = "$base_url"
username = "demo"
password = "demo"

[account]
id = "DXP-1001"
TOML

cat >"$work/ibkr.toml" <<TOML
[broker]
broker_type = "ibkr"
gateway_address = "127.0.0.1:$tws_port"
TOML

# Runs inside the private Secret Service session, so every DXtrade run finds
# the credentials the first one stored.
# A failed run is shown like the others and makes the demo fail at the end.
show_runs() {
  local failed=0
  for command in status positions orders accounts; do
    printf '\n==> DXtrade: quorvane-cli %s\n' "$command"
    "$cli" --config "$work/dxtrade.toml" "$command" || failed=1
  done
  printf '\n==> Interactive Brokers: quorvane-cli status\n'
  "$cli" --config "$work/ibkr.toml" status || failed=1
  return "$failed"
}
export -f show_runs
export cli work
"$scripts/with-secret-service.sh" bash -c show_runs
