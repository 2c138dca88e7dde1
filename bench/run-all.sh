#!/usr/bin/env bash
# Every benchmark figure of bench/README.md in one run, printed as the
# README's markdown table (each row with the command that reproduces it).
# Builds the release targets it needs in RELEASE_BUILD_DIR (default
# build/release) and installs @stoqey/ib in bench/ibkr when missing.
#
# Usage: bench/run-all.sh [-b RELEASE_BUILD_DIR] [-n RUNS]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build_dir="$root/build/release"
runs=5
while getopts "b:n:" option; do
  case "$option" in
    b) build_dir="$(realpath -m "$OPTARG")" ;;
    n) runs="$OPTARG" ;;
    *) echo "usage: $0 [-b RELEASE_BUILD_DIR] [-n RUNS]" >&2; exit 2 ;;
  esac
done

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --target quorvane-cli quorvane-sandbox push_pipeline_bench \
  tws_decode_bench ibkr_idle_bench dxtrade_status_bench journal_size_bench tui_live_bench \
  tui_quote_flood_bench >&2
if [[ ! -d "$here/ibkr/node_modules/@stoqey/ib" ]]; then
  (cd "$here/ibkr" && npm ci --no-audit --no-fund --prefer-offline >/dev/null)
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A counter or time of one Google Benchmark from its JSON report.
bench_value() {
  python3 -c 'import json,sys
report = json.load(open(sys.argv[1]))
row = next(b for b in report["benchmarks"] if b["name"].startswith(sys.argv[2]))
print(row[sys.argv[3]])' "$@"
}

# The value of a "name value" line of a benchmark's output file.
line_value() { awk -v key="$2" '$1 == key { print $2 }' "$1"; }

echo "running the push pipeline benchmark" >&2
"$build_dir/bench/push_pipeline_bench" --benchmark_min_time=1 \
  --benchmark_out="$work/push.json" --benchmark_out_format=json >&2
pipeline_ms=$(bench_value "$work/push.json" PushPipeline real_time)
plain_ms=$(bench_value "$work/push.json" PlainJsonParse real_time)
listing_ms=$(bench_value "$work/push.json" LargeListingRecordByRecord real_time)
document_ms=$(bench_value "$work/push.json" LargeListingDocument real_time)

echo "running the TWS decoding benchmarks" >&2
"$build_dir/bench/tws_decode_bench" --snapshot_file="$work/open-orders.bin" \
  --benchmark_out="$work/decode.json" --benchmark_out_format=json >&2
decode_ms=$(bench_value "$work/decode.json" TwsDecodeOpenOrders cpu_time)
node_decode_ms=$(node "$here/ibkr/decode.js" "$work/open-orders.bin" "$runs" |
  sed -n 's/.*, \([0-9.]*\) ms$/\1/p')

echo "running status against the DXtrade sandbox with the real waits" >&2
"$build_dir/bench/dxtrade_status_bench" --benchmark_out="$work/dxtrade.json" \
  --benchmark_out_format=json >&2
dx_over_ms=$(bench_value "$work/dxtrade.json" DxTradeStatusRealDelays over_floor_ms)
dx_floor_ms=$(bench_value "$work/dxtrade.json" DxTradeStatusRealDelays floor_ms)
dx_rss_mb=$(bench_value "$work/dxtrade.json" DxTradeStatusRealDelays peak_rss_MB)

echo "running IBKR status beside @stoqey/ib" >&2
"$here/ibkr/compare.sh" -n "$runs" -b "$build_dir" >"$work/compare.txt"
# The figure rows only: the title line starts with "quorvane-cli" too.
read -r ib_ms ib_max_ms ib_kib < <(awk '$1 == "quorvane-cli" && $3 == "ms" { print $2, $4, $6 }' "$work/compare.txt")
read -r node_ms node_max_ms node_kib < <(awk '$1 == "node" { print $3, $5, $7 }' "$work/compare.txt")

echo "running buy with an empty and a 100 MB journal" >&2
"$build_dir/bench/journal_size_bench" >"$work/journal.txt" || true
journal_empty_ms=$(line_value "$work/journal.txt" to_order_empty_ms)
journal_large_ms=$(line_value "$work/journal.txt" to_order_large_ms)

echo "running the IBKR idle benchmark" >&2
"$build_dir/bench/ibkr_idle_bench" --benchmark_out="$work/idle.json" \
  --benchmark_out_format=json >&2
idle_percent=$(bench_value "$work/idle.json" IbkrEventThreadsIdle idle_cpu_percent)

echo "running the live view in a pseudo-terminal" >&2
"$build_dir/bench/tui_live_bench" >"$work/tui.txt"
tui_idle=$(line_value "$work/tui.txt" idle_cpu_percent)
tui_quote_median=$(line_value "$work/tui.txt" quote_to_screen_median_ms)
tui_quote_max=$(line_value "$work/tui.txt" quote_to_screen_max_ms)
tui_key=$(line_value "$work/tui.txt" key_to_request_median_ms)
tui_buy=$(line_value "$work/tui.txt" buy_summary_to_request_median_ms)

echo "running the live view's quote flood" >&2
"$build_dir/bench/tui_quote_flood_bench" --benchmark_out="$work/flood.json" \
  --benchmark_out_format=json >&2
flood_percent=$(bench_value "$work/flood.json" TuiQuoteFloodSecond core_percent)
flood_rss_1m=$(bench_value "$work/flood.json" TuiQuoteFloodMemory rss_MB_after_1M)
flood_rss_10m=$(bench_value "$work/flood.json" TuiQuoteFloodMemory rss_MB_after_10M)

echo "running the growth curve" >&2
python3 "$here/growth.py" -b "$build_dir" -n 3 --markdown >"$work/growth.md"

awk -v pipeline="$pipeline_ms" -v plain="$plain_ms" -v listing="$listing_ms" -v document="$document_ms" -v decode="$decode_ms" \
  -v node_decode="$node_decode_ms" -v dx_over="$dx_over_ms" -v dx_floor="$dx_floor_ms" \
  -v dx_rss="$dx_rss_mb" -v ib="$ib_ms" -v ib_kib="$ib_kib" -v node="$node_ms" \
  -v node_kib="$node_kib" -v idle="$idle_percent" -v journal_empty="$journal_empty_ms" \
  -v journal_large="$journal_large_ms" -v tui_idle="$tui_idle" -v tui_quote_median="$tui_quote_median" \
  -v tui_quote_max="$tui_quote_max" -v tui_key="$tui_key" -v tui_buy="$tui_buy" \
  -v flood_percent="$flood_percent" -v flood_rss_1m="$flood_rss_1m" -v flood_rss_10m="$flood_rss_10m" 'BEGIN {
  print "| figure | measured | ratio | command |"
  print "|---|---|---|---|"
  printf "| push pipeline vs plain JSON parse of the same messages | %.1f ms vs %.1f ms | %.2fx the parse | `build/release/bench/push_pipeline_bench` |\n", pipeline, plain, pipeline / plain
  printf "| POSITIONS + ORDERS of 20,000 each, record by record vs a JSON document per message | %.1f ms vs %.1f ms | %.1fx faster | `build/release/bench/push_pipeline_bench --benchmark_filter=LargeListing` |\n", listing, document, document / listing
  printf "| TWS decoding of 20,000 open orders + statuses vs @stoqey/ib on the same bytes (CPU) | %.1f ms vs %.1f ms | %.1fx faster | `build/release/bench/tws_decode_bench --snapshot_file=F && node bench/ibkr/decode.js F` |\n", decode, node_decode, node_decode / decode
  printf "| DXtrade `status`, whole run with the real waits, vs their %.0f ms floor | %.0f ms over | %.3fx the floor | `build/release/bench/dxtrade_status_bench` |\n", dx_floor, dx_over, (dx_floor + dx_over) / dx_floor
  printf "| DXtrade `status` peak memory | %.1f MB | | `build/release/bench/dxtrade_status_bench` |\n", dx_rss
  printf "| IBKR `status` vs the @stoqey/ib script (median wall) | %.1f ms vs %.1f ms | %.1fx faster | `bench/ibkr/compare.sh` |\n", ib, node, node / ib
  printf "| IBKR `status` peak memory vs the @stoqey/ib script | %.1f MB vs %.1f MB | %.1fx less | `bench/ibkr/compare.sh` |\n", ib_kib / 1024, node_kib / 1024, node_kib / ib_kib
  printf "| DXtrade `buy`, start to the order request, 100 MB journal vs an empty one (waits x 0.05) | %.1f ms vs %.1f ms | %.3fx | `build/release/bench/journal_size_bench` |\n", journal_large, journal_empty, journal_large / journal_empty
  printf "| IBKR event threads idle, CPU per wall time (floor 0) | %.3f %% of a core | | `build/release/bench/ibkr_idle_bench` |\n", idle
  printf "| `tui` idle with refresh_ms 100, CPU of all its threads over 8 s | %.3f %% of a core | | `build/release/bench/tui_live_bench` |\n", tui_idle
  printf "| `tui` pushed quote to the screen, median and worst of 20 (refresh_ms 100) | %.1f ms, %.1f ms | | `build/release/bench/tui_live_bench` |\n", tui_quote_median, tui_quote_max
  printf "| `tui` Alt+1 to the order request vs `buy` summary to the order request (medians of 15) | %.2f ms vs %.2f ms | %+.2f ms | `build/release/bench/tui_live_bench` |\n", tui_key, tui_buy, tui_key - tui_buy
  printf "| `tui` view model + layout, 10,000 quotes/s over 500 symbols, 10 layouts/s | %.2f %% of a core | | `build/release/bench/tui_quote_flood_bench` |\n", flood_percent
  printf "| `tui` view model resident set after 1 and 10 million quotes | %.1f MB, %.1f MB | | `build/release/bench/tui_quote_flood_bench --benchmark_filter=Memory` |\n", flood_rss_1m, flood_rss_10m
}'
echo
echo "Growth with the account (\`python3 bench/growth.py --markdown\`):"
echo
cat "$work/growth.md"
