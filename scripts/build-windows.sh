#!/usr/bin/env bash
# Builds the Windows program, build/windows/cli/quorvane-cli.exe, with
# mingw-w64 (the sandbox stays a Linux program):
#   1. installs the cross compilers, Wine and what fetching sources needs;
#   2. cross-builds OpenSSL, libcurl and date/tz statically from Debian's own
#      source packages, and gathers the IANA time-zone text and CLDR's
#      windowsZones.xml, into a cache folder outside the clone, once per
#      source version (later runs check what is there and skip the work);
#   3. configures and builds the `windows` preset, and packs
#      build/windows/quorvane-cli-<version>-windows-x86_64.zip.
# The sources come through a private deb-src list for the mirror this machine
# already uses; the machine's own apt sources are left as they are.
#   QUORVANE_WINDOWS_CACHE  the cache folder
#                           (default: $XDG_CACHE_HOME/quorvane-windows)
#   --deps-only             stops after step 2
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh windows

cache="${QUORVANE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvane-windows}"
prefix="$cache/prefix"
jobs="$(nproc)"
host=x86_64-w64-mingw32
mkdir -p "$cache/src" "$prefix/lib" "$prefix/include" "$prefix/share"

# --- a private apt configuration with deb-src lines for the machine's mirror
apt_dir="$cache/apt"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d" -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache" -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
apt_ready=false
prepare_apt() {
  [[ $apt_ready == true ]] && return
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : >"$apt_dir/sources.list"
  # One-line sources: each Debian `deb` line, and again as `deb-src`.
  if [[ -f /etc/apt/sources.list ]]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*debian.*\)$/deb \1\ndeb-src \1/p' \
      /etc/apt/sources.list >>"$apt_dir/sources.list"
  fi
  # deb822 sources: each Debian stanza with `Types: deb deb-src`.
  : >"$apt_dir/sources.list.d/mirror.sources"
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /URIs:[^\n]*debian/ && /Types:[^\n]*deb/ {
           sub(/Types:[^\n]*/, "Types: deb deb-src"); print }' "$file" \
      >>"$apt_dir/sources.list.d/mirror.sources"
  done
  apt-get "${apt_options[@]}" update -qq
  apt_ready=true
}

# The version of a source package on the mirror.
source_version() {
  apt-cache "${apt_options[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -n 1
}

# Unpacks a source package into $cache/src/<name>-<version> (once) and prints
# that folder.
unpack_source() {
  local name=$1 version=$2 folder="$cache/src/$1-$2"
  if [[ ! -f $folder/.unpacked ]]; then
    rm -rf "$folder" "$cache/src/download"
    mkdir -p "$cache/src/download"
    (cd "$cache/src/download" && apt-get "${apt_options[@]}" source -qq "$name=$version" >/dev/null)
    local unpacked
    unpacked=$(find "$cache/src/download" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    mv "$unpacked" "$folder"
    rm -rf "$cache/src/download"
    touch "$folder/.unpacked"
  fi
  echo "$folder"
}

# A stamp records what was built from which version; a library counts as
# built only when its stamp matches and its archives hold x86-64 COFF objects.
stamp_matches() {
  local name=$1 version=$2
  shift 2
  [[ -f $prefix/.stamp-$name && $(cat "$prefix/.stamp-$name") == "$version" ]] || return 1
  local archive formats
  for archive in "$@"; do
    [[ -s $prefix/$archive ]] || return 1
    formats=$("$host-objdump" -a "$prefix/$archive" 2>/dev/null | sed -n 's/.*file format //p' |
      sort -u)
    [[ $formats == pe-x86-64 ]] || return 1
  done
}

# Versions come from the stamps when everything is there, so a warm cache
# needs no network at all.
stamped_version() { cat "$prefix/.stamp-$1" 2>/dev/null || true; }

build_openssl() {
  local version
  version=$(stamped_version openssl)
  stamp_matches openssl "$version" lib/libssl.a lib/libcrypto.a && return
  prepare_apt
  version=$(source_version openssl)
  echo "== OpenSSL $version for Windows" >&2
  local source
  source=$(unpack_source openssl "$version")
  rm -rf "$cache/build/openssl" && mkdir -p "$cache/build/openssl"
  (cd "$cache/build/openssl" &&
    "$source/Configure" mingw64 no-shared no-tests no-module no-engine \
      --cross-compile-prefix="$host-" --prefix="$prefix" --libdir=lib \
      --openssldir="$prefix/ssl" >/dev/null &&
    make -s -j "$jobs" build_libs >/dev/null 2>&1 && make -s install_dev >/dev/null)
  echo "$version" >"$prefix/.stamp-openssl"
  stamp_matches openssl "$version" lib/libssl.a lib/libcrypto.a
}

build_curl() {
  local version
  version=$(stamped_version curl)
  stamp_matches curl "$version" lib/libcurl.a && return
  prepare_apt
  version=$(source_version curl)
  echo "== libcurl $version for Windows" >&2
  local source
  source=$(unpack_source curl "$version")
  rm -rf "$cache/build/curl"
  # HTTP(S) only, over OpenSSL (not Schannel), with gzip through zlib.
  cmake -S "$source" -B "$cache/build/curl" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DQUORVANE_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF \
    -DBUILD_TESTING=OFF -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=ON -DCURL_USE_SCHANNEL=OFF \
    -DOPENSSL_ROOT_DIR="$prefix" -DOPENSSL_USE_STATIC_LIBS=ON -DCURL_ZLIB=ON \
    -DZLIB_LIBRARY=/usr/$host/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$host/include \
    -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF \
    -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_MANUAL=OFF -DCURL_CA_BUNDLE=none \
    -DCURL_CA_PATH=none >/dev/null
  cmake --build "$cache/build/curl" -j "$jobs" >/dev/null
  cmake --install "$cache/build/curl" >/dev/null
  echo "$version" >"$prefix/.stamp-curl"
  stamp_matches curl "$version" lib/libcurl.a
}

# date/tz reading the IANA text files shipped beside the program (the
# Debian package has only the headers and a Linux build of tz.cpp).
build_date_tz() {
  local version
  version=$(stamped_version date)
  stamp_matches date "$version" lib/libdate-tz.a && return
  prepare_apt
  version=$(source_version howardhinnant-date)
  echo "== date/tz $version for Windows" >&2
  local source
  source=$(unpack_source howardhinnant-date "$version")
  rm -rf "$prefix/include/date" && cp -r "$source/include/date" "$prefix/include/date"
  mkdir -p "$cache/build/date"
  "$host-g++-posix" -std=c++20 -O2 -DUSE_OS_TZDB=0 -DHAS_REMOTE_API=0 -DAUTO_DOWNLOAD=0 \
    -I"$prefix/include" -c "$source/src/tz.cpp" -o "$cache/build/date/tz.o"
  rm -f "$prefix/lib/libdate-tz.a"
  "$host-ar" rcs "$prefix/lib/libdate-tz.a" "$cache/build/date/tz.o"
  echo "$version" >"$prefix/.stamp-date"
  stamp_matches date "$version" lib/libdate-tz.a
}

# The IANA zone rules as text, and CLDR's table of Windows zone names, which
# date/tz reads to map the system's zone to an IANA one.
gather_tzdata() {
  local folder="$prefix/share/tzdata"
  if [[ -f $prefix/.stamp-tzdata && -s $folder/northamerica && -s $folder/windowsZones.xml &&
    -s $folder/version ]]; then
    return
  fi
  prepare_apt
  echo "== time-zone data for Windows" >&2
  local version source
  version=$(source_version tzdata)
  source=$(unpack_source tzdata "$version")
  rm -rf "$folder" && mkdir -p "$folder"
  local region
  for region in africa antarctica asia australasia backward etcetera europe northamerica \
    southamerica; do
    # date/tz reads a comment only at the start of a line; the indented
    # ones (#STDOFF) it would print as lines it does not know.
    sed '/^[[:space:]]\+#/d' "$source/$region" >"$folder/$region"
  done
  # The data's release (2024a), as the upstream version file gives it.
  sed -n 's/^\([0-9]\{4\}[a-z]\).*/\1/p' <<<"${version#*:}" >"$folder/version"
  rm -rf "$cache/src/cldr" && mkdir -p "$cache/src/cldr"
  (cd "$cache/src/cldr" && apt-get "${apt_options[@]}" download -qq unicode-cldr-core >/dev/null &&
    dpkg-deb -x unicode-cldr-core_*.deb root)
  cp "$(find "$cache/src/cldr/root" -name windowsZones.xml | head -n 1)" "$folder/windowsZones.xml"
  rm -rf "$cache/src/cldr"
  echo "$version" >"$prefix/.stamp-tzdata"
}

# The header-only libraries come from the Debian -dev packages' headers.
link_headers() {
  local header
  for header in boost nlohmann toml++ CLI fmt; do
    ln -sfn "/usr/include/$header" "$prefix/include/$header"
  done
}

build_openssl
build_curl
build_date_tz
gather_tzdata
link_headers

if [[ ${1:-} == --deps-only ]]; then
  exit 0
fi

export QUORVANE_WINDOWS_PREFIX="$prefix"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset windows >/dev/null
cmake --build --preset windows
(cd build/windows && cpack -G ZIP >/dev/null)
ls build/windows/quorvane-cli-*-windows-x86_64.zip
