#!/usr/bin/env bash
# Makes sure this machine runs 32-bit (i386) Linux programs, which 32-bit Wine
# needs. Where the kernel runs them itself, nothing changes. Where it refuses
# them, QEMU's user-mode i386 emulator is registered with binfmt_misc for i386
# ELF programs, with the F flag: the kernel opens the emulator once, at
# registration, so it works inside any mount namespace.
#
# Only QEMU 10 or newer will do: 7.2 (Debian 12's own) spends about 70 s of CPU
# in its memory bookkeeping for every Wine process start, 10.0 about 1.4 s.
# Where the release's own suite has no such build, its backports suite is
# added from the same mirror and keyring as the machine's Debian source, pinned
# so that apt takes nothing else from it.
#
# Idempotent. Prints one line, saying what it found and did. Exit status 0
# when 32-bit programs run afterwards, 1 when they cannot (the line says why).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

how=$("$here/kernel-runs-32bit.sh" --how || true)
if [ "$how" = native ]; then
  echo "setup: this kernel runs 32-bit programs itself"
  exit 0
fi
refused() {
  echo "setup: this kernel cannot run 32-bit programs, and user-mode emulation cannot be set up ($1): the x86_64 build stands in for the Windows suite"
  exit 1
}

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then sudo_cmd=(sudo -n); else refused "not root and no sudo"; fi
fi
as_root() { "${sudo_cmd[@]}" "$@"; }

done_steps=()
interpreter=/usr/bin/qemu-i386-static
minimum=1:10.0
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
suite=$codename-backports
installed_version() { dpkg-query -W -f='${Version}' qemu-user-static 2>/dev/null || true; }

# The mirror and keyring of the machine's own source for its release, from the
# deb822 files or the one-line lists: "URI KEYRING" (the keyring may be empty).
debian_source() {
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v release="$codename" '
      function finish() {
        if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " release " ") && enabled != "no" && uri != "") {
          print uri, keyring; found = 1; exit
        }
        types = suites = uri = keyring = enabled = ""
      }
      /^[ \t]*$/ { finish(); next }
      tolower($1) == "types:"     { $1 = ""; types = substr($0, 2) }
      tolower($1) == "suites:"    { $1 = ""; suites = substr($0, 2) }
      tolower($1) == "uris:"      { uri = $2 }
      tolower($1) == "signed-by:" { keyring = $2 }
      tolower($1) == "enabled:"   { enabled = tolower($2) }
      END { if (!found) finish() }' "$file"
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk -v release="$codename" '
      $1 != "deb" { next }
      {
        keyring = ""; i = 2
        if ($2 ~ /^\[/) {
          for (; i <= NF; i++) {
            if ($i ~ /^\[?signed-by=/) { keyring = $i; sub(/^\[?signed-by=/, "", keyring); sub(/\]$/, "", keyring) }
            if ($i ~ /\]$/) { i++; break }
          }
        }
        if ($(i + 1) == release) { print $i, keyring; exit }
      }' "$file"
  done
}

add_backports() {
  if grep -rqsE "(^|[[:space:]])$suite([[:space:]]|$)" /etc/apt/sources.list /etc/apt/sources.list.d/; then return; fi
  local source uri keyring
  source=$(debian_source | head -n 1)
  [ -n "$source" ] || refused "no Debian source for '$codename' to take the mirror of"
  read -r uri keyring <<<"$source"
  {
    echo "# QEMU's user-mode emulator for 32-bit Wine (scripts/setup-32bit.sh); pinned, see preferences.d."
    echo "Types: deb"
    echo "URIs: $uri"
    echo "Suites: $suite"
    echo "Components: main"
    [ -z "$keyring" ] || echo "Signed-By: $keyring"
  } | as_root tee /etc/apt/sources.list.d/paperhelper-backports.sources >/dev/null
  as_root tee /etc/apt/preferences.d/paperhelper-backports >/dev/null <<EOF
# Nothing comes from $suite but QEMU's user-mode emulator (scripts/setup-32bit.sh).
Package: *
Pin: release n=$suite
Pin-Priority: 1

Package: qemu-user-static qemu-user qemu-user-binfmt
Pin: release n=$suite
Pin-Priority: 500
EOF
  done_steps+=("added $suite for qemu-user-static only")
}

if ! dpkg --compare-versions "$(installed_version)" ge "$minimum" 2>/dev/null; then
  [ -n "$codename" ] || refused "no Debian release name in /etc/os-release"
  add_backports
  as_root apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends \
    "qemu-user-static/$suite" >/dev/null 2>&1 || refused "qemu-user-static from $suite did not install"
  done_steps+=("installed qemu-user-static $(installed_version)")
fi
[ -x "$interpreter" ] || refused "$interpreter is missing"

binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
  as_root mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || refused "binfmt_misc cannot be mounted"
  done_steps+=("mounted binfmt_misc")
fi

# The handler is right when the kernel starts the emulator file installed now;
# one registered before an upgrade still holds the old file.
wanted=$(stat -L -c '%d:%i' "$interpreter")
how=$("$here/kernel-runs-32bit.sh" --how || true)
if [ "${how#emulated }" = "$how" ] || [ "$(echo "$how" | cut -d' ' -f2)" != "$wanted" ]; then
  magic='7f454c4601010100000000000000000002000300'
  for handler in "$binfmt"/*; do
    case ${handler##*/} in register | status) continue ;; esac
    if [ "${handler##*/}" = qemu-i386 ] || grep -qx "magic $magic" "$handler" 2>/dev/null; then
      echo -1 | as_root tee "$handler" >/dev/null
      done_steps+=("dropped the old handler ${handler##*/}")
    fi
  done
  printf '%s' ":qemu-i386:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:$interpreter:F" \
    | as_root tee "$binfmt/register" >/dev/null 2>&1 || refused "the kernel refused the binfmt_misc registration"
  done_steps+=("registered i386 ELF with $interpreter (flag F)")
  how=$("$here/kernel-runs-32bit.sh" --how || true)
  [ "$(echo "$how" | cut -d' ' -f2)" = "$wanted" ] || refused "32-bit programs still do not run after registration"
fi

version=$("$interpreter" --version | head -n 1 | sed -E 's/.*version ([^ ]+).*/\1/')
if [ ${#done_steps[@]} -eq 0 ]; then
  echo "setup: this kernel cannot run 32-bit programs; QEMU $version user-mode emulation runs them (already set up)"
else
  steps=$(printf '%s, ' "${done_steps[@]}")
  echo "setup: this kernel cannot run 32-bit programs; QEMU $version user-mode emulation runs them (${steps%, })"
fi
