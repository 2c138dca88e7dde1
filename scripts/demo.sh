#!/usr/bin/env bash
# The demo: installs what building and running need (not the test
# toolchains), makes a release build of the client, its keyring helper and
# the sandbox, and shows what the client prints against the sandbox (see
# scripts/demo-run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
cmake --preset dist >/dev/null
cmake --build --preset dist --target quorvane-cli quorvane-keyring quorvane-sandbox
scripts/demo-run.sh build/dist/cli/quorvane-cli build/dist/sandbox/quorvane-sandbox
