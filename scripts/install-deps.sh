#!/usr/bin/env bash
# Installs every Debian package that building, testing and the demo need.
# Idempotent: only missing packages are installed, and the package lists are
# refreshed once, only when something is missing.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build make pkg-config ccache git ca-certificates clang-format
  clang-14 libclang-rt-14-dev g++-mingw-w64-x86-64-posix
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  libcli11-dev libtomlplusplus-dev nlohmann-json3-dev libcurl4-openssl-dev
  libboost1.81-dev libssl-dev zlib1g-dev libfmt-dev libhowardhinnant-date-dev
  tzdata libsecret-1-dev
  # credential store service for tests and the demo
  gnome-keyring libsecret-tools dbus dbus-x11
  # conformance tests and benchmarks against an independent TWS API client
  nodejs openssl procps time
  # a TLS test checks the sandbox with the curl program
  curl
)

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi

lists_refreshed=false
install() {
  echo "Installing: $*" >&2
  if [[ $lists_refreshed == false ]]; then
    "${sudo_cmd[@]}" apt-get update -qq
    lists_refreshed=true
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

if ((${#missing[@]} > 0)); then
  install "${missing[@]}"
fi

# Debian's nodejs comes without npm; NodeSource's brings its own, which
# Debian's npm package conflicts with. So npm is added only where none is.
if ! command -v npm >/dev/null 2>&1; then
  install npm
fi
