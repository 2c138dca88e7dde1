#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The Secret Service
# tests run inside a private D-Bus session; end-to-end tests start their own
# sandbox brokers on free loopback ports.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
x86_64-w64-mingw32-g++-posix -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror \
  -Icore/src core/src/config/windows_credential_store.cpp
cmake --preset debug >/dev/null
cmake --build --preset debug
scripts/with-secret-service.sh ctest --preset debug -j "$(nproc)"
