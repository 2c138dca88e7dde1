#!/usr/bin/env bash
# `quorvane-cli quote AAPL` beside `quorvane-cli status` on Interactive
# Brokers, both against one quorvane-sandbox TWS API gateway on a free
# loopback port, runs interleaved. The quote connects as status does, then
# asks for delayed-where-unsubscribed data and the stream of AAPL and waits
# for its first bid, ask and last: the difference of the medians is what the
# first tick costs over status.
#
# Usage: bench/ibkr/quote_vs_status.sh [-n RUNS] [-b RELEASE_BUILD_DIR]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
runs=21
# shellcheck source=bench_gateway.sh
source "$here/bench_gateway.sh"
read_bench_options "$@"
build_if_missing
start_gateway
printf '[broker]\nbroker_type = "ibkr"\nbase_url = "http://127.0.0.1"\ngateway_address = "127.0.0.1:%s"\n' \
  "$tws_port" >"$work/config.toml"

# One measured run's wall time in µs; `expected` must be in its output.
measure() {
  local expected="$1" start end
  shift
  start="$(date +%s%N)"
  XDG_STATE_HOME="$work" "$@" >"$work/out" 2>"$work/err" || true
  end="$(date +%s%N)"
  if ! grep -q "$expected" "$work/out"; then
    echo "no \"$expected\" from: $*" >&2
    cat "$work/err" >&2
    return 1
  fi
  echo "$(((end - start) / 1000))"
}

: >"$work/status.txt"
: >"$work/quote.txt"
for _ in $(seq "$runs"); do
  measure "=== Account Status ===" "$cli" --config "$work/config.toml" status >>"$work/status.txt"
  measure "AAPL  bid 172.45  ask 172.55  last 172.50" "$cli" --config "$work/config.toml" \
    quote AAPL >>"$work/quote.txt"
done

median() {
  sort -n "$1" | awk '{ v[NR] = $1 }
    END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
status_wall="$(median "$work/status.txt")"
quote_wall="$(median "$work/quote.txt")"
echo "quorvane-cli quote AAPL vs. status on Interactive Brokers, $runs runs each," \
  "gateway 127.0.0.1:$tws_port"
awk -v s="$status_wall" -v q="$quote_wall" 'BEGIN {
  printf "%-24s %10.2f ms\n", "status (median wall)", s / 1000
  printf "%-24s %10.2f ms\n", "quote AAPL (median wall)", q / 1000
  printf "%-24s %10.2f ms\n", "first tick over status", (q - s) / 1000
}'
