#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The Secret Service
# tests run inside a private D-Bus session; end-to-end tests start their own
# sandbox brokers on free loopback ports.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
scripts/with-secret-service.sh ctest --preset debug -j "$(nproc)"
