#!/usr/bin/env bash
# Installs the Debian packages that the builds, tests, benchmarks and demo
# need, and the ja_JP.UTF-8 locale (Wine's code page 932). Idempotent: it only
# installs what is missing, and says what it does.
#
# The shipped program is 32-bit (i686); its compilers are installed on every
# machine. 32-bit Wine (wine32) needs a machine that runs 32-bit Linux
# programs: natively where the kernel does, else through QEMU's user-mode
# emulator, which scripts/setup-32bit.sh sets up. Only where neither can be
# had is wine32 left out, and the x86_64 build is tested under wine64 instead.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

packages=(
  build-essential cmake ninja-build pkg-config git file
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth x11-utils openbox xdotool imagemagick fonts-ipafont-gothic fonts-ipafont-mincho
  locales
  libcli11-dev nlohmann-json3-dev help2man man-db nettle-dev
  jlha-utils lhasa p7zip-full libarchive-tools hyperfine libdeflate-tools
  libimage-exiftool-perl zip osslsigncode openssl
  wixl msitools faketime ccache
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if "$here/setup-32bit.sh"; then
  packages+=(wine32:i386)
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "setup: adding the i386 architecture"
    "${sudo_cmd[@]}" dpkg --add-architecture i386
    need_update=1  # the new architecture's package lists are fetched below
  fi
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi

if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "setup: generating the ja_JP.UTF-8 locale"
  "${sudo_cmd[@]}" sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
echo "setup: done"
