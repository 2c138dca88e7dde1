#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. the pure-logic and library tests under AddressSanitizer + UBSan;
#   2. the threaded parts under ThreadSanitizer;
#   3. a short libFuzzer run of every reader of outside input;
#   4. the whole suite (unit, Secret Service and end-to-end) on a debug build;
#   5. the Windows program, cross-built, under Wine against the sandbox
#      (scripts/windows-check.sh; its libraries are cached outside the clone).
# The Secret Service tests run inside a private D-Bus session; end-to-end tests
# start their own sandbox brokers on free loopback ports.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# Fresh clones of the same machine share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
jobs="$(nproc)"

echo "== AddressSanitizer + UBSan"
asan_tests=(core_tests models_tests push_records_tests push_tests state_tests reports_tests
  config_tests tws_tests ibkr_tests time_tests probe_tests sandbox_tws_tests output_tests
  tui_tests)
cmake --preset asan >/dev/null
cmake --build --preset asan --target "${asan_tests[@]}"
for test in "${asan_tests[@]}"; do
  binary=$(find build/asan/tests -type f -name "$test" -perm -u+x | head -n 1)
  "$binary" --gtest_brief=1
done

echo "== ThreadSanitizer"
scripts/tsan-check.sh

echo "== Fuzzing every reader of outside input"
scripts/fuzz-smoke.sh

echo "== Whole suite"
cmake --preset debug >/dev/null
cmake --build --preset debug
scripts/with-secret-service.sh ctest --preset debug -j "$jobs"

echo "== Windows program under Wine"
scripts/windows-check.sh
