#!/usr/bin/env bash
# Builds the .deb packages (release) and tries them on a fresh minimal Debian
# 12 root: installs both with apt (dependencies from the Debian mirror), runs
# `quorvane-cli --help` and the demo against the installed sandbox there.
#   scripts/try-deb.sh
# Needs root (chroot, mounts). The root is unpacked from a cached debootstrap
# minbase archive, TRY_DEB_CACHE (default /tmp/fresh-debian.tar; made with
# debootstrap when missing), into TRY_DEB_ROOT (default /tmp/try-deb-root).
set -euo pipefail
cd "$(dirname "$0")/.."

root="${TRY_DEB_ROOT:-/tmp/try-deb-root}"
cache="${TRY_DEB_CACHE:-/tmp/fresh-debian.tar}"

scripts/install-deps.sh package
cmake --preset dist >/dev/null
cmake --build --preset dist
rm -f build/dist/*.deb
(cd build/dist && cpack -G DEB >/dev/null)
debs=(build/dist/quorvane-cli_*.deb build/dist/quorvane-sandbox_*.deb)
for deb in "${debs[@]}"; do
  echo "== $(basename "$deb")"
  dpkg-deb --field "$deb" Package Version Depends Recommends
  dpkg-deb --contents "$deb" | awk '{print $NF}' | grep -v '/$'
done

if [[ ! -f "$cache" ]]; then
  mirror=$(sed -n 's/^URIs: //p' /etc/apt/sources.list.d/debian.sources | head -1)
  command -v debootstrap >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
  rm -rf "$cache.d"
  debootstrap --variant=minbase bookworm "$cache.d" "$mirror" >/dev/null
  tar -C "$cache.d" -cf "$cache" .
  rm -rf "$cache.d"
fi

unmount_root() { umount -R "$root/proc" "$root/dev" "$root/sys" 2>/dev/null || true; }
unmount_root
# Never delete through a bind mount of the host's /dev or /sys.
if grep -q " $root/" /proc/mounts; then
  echo "still mounted under $root; unmount it first" >&2
  exit 1
fi
rm -rf "$root"
mkdir -p "$root"
tar -C "$root" -xf "$cache"
# debootstrap left the mirror it used in sources.list.
[[ -s "$root/etc/apt/sources.list" ]] ||
  cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
cp /etc/resolv.conf /etc/hosts "$root/etc/" 2>/dev/null || true
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --rbind /sys "$root/sys"
trap unmount_root EXIT

mkdir -p "$root/root/try"
cp "${debs[@]}" scripts/demo-run.sh scripts/sandbox-background.sh scripts/with-secret-service.sh \
  "$root/root/try/"
in_root() { chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  /bin/bash -c "cd /root/try && $1"; }

echo "== apt-get install the packages on a fresh Debian 12"
installed() { in_root "dpkg-query -W -f='\${db:Status-Status}\n'" | grep -c '^installed$'; }
before=$(installed)
in_root "apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq ./quorvane-cli_*.deb ./quorvane-sandbox_*.deb >/dev/null"
in_root "dpkg-query -W quorvane-cli quorvane-sandbox"
echo "$(($(installed) - before)) packages installed, dependencies included"
echo "== quorvane-cli --help"
in_root "quorvane-cli --help"
echo "== the demo against the installed sandbox"
in_root "./demo-run.sh /usr/bin/quorvane-cli /usr/bin/quorvane-sandbox"
