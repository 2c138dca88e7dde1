#!/usr/bin/env bash
# Installs the Debian packages a task needs:
#   scripts/install-deps.sh build   building and running the client, the keyring
#                                   helper and the sandbox (what the demo needs)
#   scripts/install-deps.sh package the same plus what building the .deb needs
#   scripts/install-deps.sh windows the same plus what the Windows build and its
#                                   tests under Wine need (scripts/build-windows.sh)
#   scripts/install-deps.sh [all]   everything: also the test and benchmark
#                                   frameworks, clang, mingw, Wine and Node
# Idempotent: only missing packages are installed, and the package lists are
# refreshed once, only when something is missing.
set -euo pipefail

build_packages=(
  # toolchain
  g++ cmake ninja-build pkg-config ca-certificates
  # libraries
  libcli11-dev libtomlplusplus-dev nlohmann-json3-dev libcurl4-openssl-dev
  libboost1.81-dev libssl-dev zlib1g-dev libfmt-dev libhowardhinnant-date-dev
  tzdata libsecret-1-dev
  # the live view's terminal (the wide-character curses library)
  libncurses-dev
  # a private credential store session for the demo
  gnome-keyring dbus
)
test_packages=(
  # toolchain extras
  make ccache git clang-format clang-14 libclang-rt-14-dev g++-mingw-w64-x86-64-posix
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # credential store tools for tests
  libsecret-tools dbus-x11
  # conformance tests and benchmarks against an independent TWS API client
  nodejs openssl procps time
  # a TLS test checks the sandbox with the curl program
  curl
  # the live view's end-to-end tests run it in a real terminal
  tmux
)
package_packages=(
  # dpkg-shlibdeps finds the .deb's run-time dependencies
  dpkg-dev
)
windows_packages=(
  # the cross compilers, static zlib, and Wine to run the tests
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
  # apt-get source unpacks with dpkg-source; the test CA is made with openssl
  dpkg-dev openssl
)

group="${1:-all}"
case "$group" in
  build) packages=("${build_packages[@]}") ;;
  package) packages=("${build_packages[@]}" "${package_packages[@]}") ;;
  windows) packages=("${build_packages[@]}" "${windows_packages[@]}") ;;
  all)
    packages=("${build_packages[@]}" "${package_packages[@]}" "${test_packages[@]}"
      "${windows_packages[@]}")
    ;;
  *)
    echo "usage: $0 [build|package|windows|all]" >&2
    exit 2
    ;;
esac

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
if [[ $group == all ]] && ! command -v npm >/dev/null 2>&1; then
  install npm
fi
