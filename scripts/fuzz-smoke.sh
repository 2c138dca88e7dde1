#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset: clang with ASan+UBSan) and runs
# push_frame_fuzz for a short while from the checked-in seeds. Exits non-zero
# when the fuzzer finds a crash, a leak or undefined behaviour.
#   FUZZ_SECONDS  how long to fuzz (default 60)
#   FUZZ_BUILD_DIR  build folder (default build/fuzz, the preset's)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
build_dir="${FUZZ_BUILD_DIR:-build/fuzz}"

cmake --preset fuzz -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target push_frame_fuzz

# New inputs go to a scratch corpus so the seeds in the tree stay as they are;
# crash reproducers land in the scratch folder and are named in the report.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"

# -close_fd_mask=2 silences the target's own diagnostic lines; libFuzzer and
# the sanitizers keep reporting on a duplicate of standard error.
status=0
"$build_dir/fuzz/push_frame_fuzz" "$work/corpus" fuzz/corpus/push_frame \
  -dict=fuzz/push_frame.dict -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 -close_fd_mask=2 -artifact_prefix="$work/" -print_final_stats=1 ||
  status=$?

if [[ $status -ne 0 ]]; then
  echo "push_frame_fuzz failed (exit $status); reproducers:" >&2
  for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [[ -e $artifact ]] || continue
    mkdir -p "$build_dir/fuzz/artifacts"
    cp "$artifact" "$build_dir/fuzz/artifacts/"
    echo "  $build_dir/fuzz/artifacts/$(basename "$artifact")" >&2
  done
  exit "$status"
fi
echo "push_frame_fuzz: no failure in ${seconds}s"
