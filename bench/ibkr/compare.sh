#!/usr/bin/env bash
# `quorvane-cli status` beside status.js (the same requests made with the
# independent TWS API client @stoqey/ib), both against one quorvane-sandbox
# TWS API gateway on a free loopback port. Runs are interleaved (C++, Node,
# C++, ...) so that both see the same machine load; each run's wall time comes
# from the monotonic clock, its peak resident memory from /usr/bin/time.
#
# Usage: bench/ibkr/compare.sh [-n RUNS] [-b RELEASE_BUILD_DIR]
#   RELEASE_BUILD_DIR defaults to build/release; quorvane-cli and
#   quorvane-sandbox are built there (Release) when missing, and
#   @stoqey/ib is installed here with npm ci when missing.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
runs=10
# shellcheck source=bench_gateway.sh
source "$here/bench_gateway.sh"
read_bench_options "$@"
build_if_missing
if [[ ! -d "$here/node_modules/@stoqey/ib" ]]; then
  (cd "$here" && npm ci --no-audit --no-fund --prefer-offline >/dev/null)
fi

start_gateway

# One measured run: "<wall ms> <peak KiB>" on stdout; the command's output
# goes to $work/out, its errors to $work/err.
measure() {
  local start end
  start="$(date +%s%N)"
  if ! /usr/bin/time -f "%M" -o "$work/rss" "$@" >"$work/out" 2>"$work/err"; then
    echo "failed: $*" >&2
    cat "$work/err" >&2
    return 1
  fi
  end="$(date +%s%N)"
  grep -q "=== Account Status ===" "$work/out" || { echo "no report from: $*" >&2; return 1; }
  echo "$(((end - start) / 1000)) $(tail -n 1 "$work/rss")"
}

: >"$work/cli.txt"
: >"$work/node.txt"
for i in $(seq "$runs"); do
  # A fresh client id per run: the gateway refuses an id that is still connected.
  client_id=$((3000 + 2 * i))
  cat >"$work/config.toml" <<EOF
[broker]
broker_type = "ibkr"
base_url = "http://127.0.0.1"
gateway_address = "127.0.0.1:$tws_port"
client_id = $client_id
EOF
  measure "$cli" --config "$work/config.toml" status >>"$work/cli.txt"
  measure node "$here/status.js" --host 127.0.0.1 --port "$tws_port" \
    --client-id $((client_id + 1)) >>"$work/node.txt"
done

# "<median wall µs> <max wall µs> <peak KiB>" of one side's runs.
summarise() {
  sort -n -k1,1 "$1" | awk '
    { wall[NR] = $1; if ($2 > rss) rss = $2 }
    END {
      median = (NR % 2) ? wall[(NR + 1) / 2] : (wall[NR / 2] + wall[NR / 2 + 1]) / 2
      print median, wall[NR], rss
    }'
}
read -r cli_wall cli_max cli_rss < <(summarise "$work/cli.txt")
read -r node_wall node_max node_rss < <(summarise "$work/node.txt")

echo "quorvane-cli status vs. status.js (@stoqey/ib), $runs runs each, gateway 127.0.0.1:$tws_port"
awk -v cw="$cli_wall" -v cm="$cli_max" -v cr="$cli_rss" \
    -v nw="$node_wall" -v nm="$node_max" -v nr="$node_rss" 'BEGIN {
  printf "%-14s %16s %14s %16s\n", "", "median wall", "max wall", "peak RSS"
  printf "%-14s %13.1f ms %11.1f ms %12d KiB\n", "quorvane-cli", cw / 1000, cm / 1000, cr
  printf "%-14s %13.1f ms %11.1f ms %12d KiB\n", "node status.js", nw / 1000, nm / 1000, nr
  printf "%-14s %15.1fx %27.1fx\n", "Node / C++", nw / cw, nr / cr
  printf "targets: time >= 3x %s, memory >= 5x %s\n", (nw >= 3 * cw) ? "met" : "MISSED",
         (nr >= 5 * cr) ? "met" : "MISSED"
}'
