#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset: clang with ASan+UBSan) and runs
# each for a short while from its checked-in seeds (fuzz/corpus/NAME, with
# fuzz/NAME.dict when there is one). Exits non-zero when a target finds a
# crash, a leak, a timeout, running out of memory or undefined behaviour;
# the reproducers are kept in build/fuzz/fuzz/artifacts/.
#   scripts/fuzz-smoke.sh [NAME...]  the targets to run (default: all)
#   FUZZ_SECONDS    how long each target runs (default 15)
#   FUZZ_JOBS       how many targets run at once (default 1)
#   FUZZ_BUILD_DIR  build folder (default build/fuzz, the preset's)
set -euo pipefail
cd "$(dirname "$0")/.."

# Every target, by the name of its corpus folder; the binary is NAME_fuzz.
all_targets=(push_frame tws_message rest_reply config auth websocket)

seconds="${FUZZ_SECONDS:-15}"
jobs="${FUZZ_JOBS:-1}"
build_dir="${FUZZ_BUILD_DIR:-build/fuzz}"
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=("${all_targets[@]}")
for name in "${targets[@]}"; do
  [[ " ${all_targets[*]} " == *" $name "* ]] || { echo "unknown fuzz target: $name" >&2; exit 2; }
done

cmake --preset fuzz -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target "${targets[@]/%/_fuzz}"

# New inputs go to a scratch corpus so the seeds in the tree stay as they
# are; reproducers land in the scratch folder first.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# -close_fd_mask=2 silences the targets' own diagnostic lines; libFuzzer and
# the sanitizers keep reporting on a duplicate of standard error.
run_target() {
  local name="$1" dict=()
  mkdir -p "$work/$name/corpus"
  [[ -f fuzz/$name.dict ]] && dict=("-dict=fuzz/$name.dict")
  "$build_dir/fuzz/${name}_fuzz" "$work/$name/corpus" "fuzz/corpus/$name" "${dict[@]}" \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -close_fd_mask=2 \
    -artifact_prefix="$work/$name/" -print_final_stats=1 >"$work/$name.log" 2>&1
}

# One line per target: executions, and the corpus it ended with.
report() {
  local name="$1" status="$2" executions corpus
  executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")"
  corpus="$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$work/$name.log" | tail -n 1 | cut -d' ' -f2)"
  if [[ $status -eq 0 ]]; then
    echo "${name}_fuzz: no failure in ${seconds}s, ${executions:-?} executions, corpus ${corpus:-?}"
    return
  fi
  echo "${name}_fuzz failed (exit $status):" >&2
  grep -E "^(==[0-9]+== ?ERROR|SUMMARY|.*(runtime error|Assertion))" "$work/$name.log" >&2 || tail -n 20 "$work/$name.log" >&2
  local artifact
  for artifact in "$work/$name"/crash-* "$work/$name"/leak-* "$work/$name"/timeout-* \
    "$work/$name"/oom-*; do
    [[ -e $artifact ]] || continue
    mkdir -p "$build_dir/fuzz/artifacts"
    cp "$artifact" "$build_dir/fuzz/artifacts/${name}-$(basename "$artifact")"
    echo "  reproducer: $build_dir/fuzz/artifacts/${name}-$(basename "$artifact")" >&2
  done
}

failed=0
for ((start = 0; start < ${#targets[@]}; start += jobs)); do
  batch=("${targets[@]:start:jobs}")
  pids=()
  for name in "${batch[@]}"; do
    run_target "$name" &
    pids+=("$!")
  done
  for i in "${!batch[@]}"; do
    status=0
    wait "${pids[$i]}" || status=$?
    report "${batch[$i]}" "$status"
    [[ $status -eq 0 ]] || failed=1
  done
done
exit "$failed"
