# shellcheck shell=bash disable=SC2154,SC2034
# Sourced by the benchmarks here, after they set `root` and their default
# `runs`:
#   read_bench_options "$@"  reads -n RUNS and -b RELEASE_BUILD_DIR into
#                            runs and build_dir, and sets cli and sandbox;
#   build_if_missing         builds both (Release) when either is missing;
#   start_gateway            starts the sandbox in a fresh `work` folder on
#                            free loopback ports and sets tws_port to its TWS
#                            API gateway's port.

read_bench_options() {
  local option OPTIND=1
  build_dir="$root/build/release"
  while getopts "n:b:" option; do
    case "$option" in
      n) runs="$OPTARG" ;;
      b) build_dir="$(realpath -m "$OPTARG")" ;;
      *) echo "usage: $0 [-n RUNS] [-b RELEASE_BUILD_DIR]" >&2; exit 2 ;;
    esac
  done
  cli="$build_dir/cli/quorvane-cli"
  sandbox="$build_dir/sandbox/quorvane-sandbox"
}

build_if_missing() {
  if [[ ! -x "$cli" || ! -x "$sandbox" ]]; then
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQUORVANE_BUILD_BENCH=OFF >/dev/null
    cmake --build "$build_dir" --target quorvane-cli quorvane-sandbox
  fi
}

# shellcheck source=../../scripts/sandbox-background.sh
source "$root/scripts/sandbox-background.sh"

start_gateway() {
  work="$(mktemp -d)"
  start_sandbox "$sandbox" "$work"
  tws_port="$(sed -n 's/.*"tws_port":\([0-9]*\).*/\1/p' <<<"$sandbox_ready")"
  if [[ -z "$tws_port" ]]; then
    echo "the sandbox did not start its TWS API gateway:" >&2
    cat "$work/sandbox.err" >&2
    exit 1
  fi
}
