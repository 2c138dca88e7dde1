#!/usr/bin/env bash
# The threaded parts under ThreadSanitizer: the TWS API client (its reader
# thread, subscriptions and blocked takes), the event channel, and the
# Interactive Brokers connector's stream threads against an in-process
# sandbox gateway, and the progress line's drawing thread. Builds only those
# test programs with the tsan preset.
#
# Usage: scripts/tsan-check.sh [BUILD_DIR]   (default: build/tsan)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${1:-build/tsan}"
tests=(tws_tests core_tests ibkr_connector_tests terminal_tests)

# GCC warns that ThreadSanitizer does not model the fences inside Boost.Asio,
# which the in-process sandbox gateway uses; that is no finding of ours.
cmake --preset tsan -B "$build_dir" \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan" >/dev/null
cmake --build "$build_dir" --target "${tests[@]}" -j "$(nproc)"

# Stop at the first report, with both stacks of a lock-order inversion.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
for test in "${tests[@]}"; do
  binary="$(find "$build_dir/tests" -type f -name "$test" -perm -u+x | head -n 1)"
  echo "-- $test"
  # ThreadSanitizer needs the classic address layout; some kernels randomise
  # more address bits than it can map around.
  setarch "$(uname -m)" --addr-no-randomize "$binary" --gtest_brief=1
done
