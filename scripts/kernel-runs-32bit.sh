#!/usr/bin/env bash
# kernel-runs-32bit.sh [--how]
# Exit status 0 when this machine runs 32-bit (i386) Linux programs, 1 when it
# does not ("Exec format error"). Asks the kernel itself: writes a tiny static
# 32-bit program (an ELF header, one program header and 22 bytes of code that
# read one byte from stdin, then exit with status 42) and runs it. The kernel
# version says nothing about this; some kernels are built without 32-bit
# support, and a binfmt_misc handler (user-mode emulation) can stand in.
#
# --how also prints how the program ran: "native", or "emulated DEV:INODE PATH"
# with the interpreter that the kernel started for it, as the kernel holds it
# (a handler registered with the F flag keeps the file it opened then, even
# after a package upgrade replaced it on disk; PATH then ends in "(deleted)").
set -uo pipefail
how=0
[ "${1:-}" = --how ] && how=1
folder=$(cd "$(dirname "$0")/.." && pwd)/build
mkdir -p "$folder"
talk=$(mktemp -d "$folder/.probe32.XXXXXX")
trap 'rm -rf "$talk"' EXIT
probe=$talk/probe

# ELF header: 32-bit, little-endian, executable for i386, entry 0x08048054.
elf_header='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'
elf_header+='\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00'
elf_header+='\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00'
# One loadable segment: the whole 106-byte file at 0x08048000, read + execute.
program_header='\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08'
program_header+='\x6a\x00\x00\x00\x6a\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'
# read(0, esp, 1): xor ebx,ebx; mov ecx,esp; xor edx,edx; inc edx;
#                  xor eax,eax; mov al,3; int 0x80
code='\x31\xdb\x89\xe1\x31\xd2\x42\x31\xc0\xb0\x03\xcd\x80'
# exit(42): xor ebx,ebx; mov bl,42; xor eax,eax; inc eax; int 0x80
code+='\x31\xdb\xb3\x2a\x31\xc0\x40\xcd\x80'
printf "$elf_header$program_header$code" >"$probe"
chmod +x "$probe"

if [ $how -eq 0 ]; then
  "$probe" </dev/null 2>/dev/null
  [ $? -eq 42 ]
  exit
fi

# The probe waits on a pipe that stays open until its executable has been
# read off /proc; until the exec, /proc shows this shell's own.
mkfifo "$talk/stdin"
"$probe" <"$talk/stdin" 2>/dev/null &
pid=$!
exec 3>"$talk/stdin"
shell=$(readlink "/proc/$$/exe")
exe=$shell
for _ in $(seq 200); do
  exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || break
  [ "$exe" != "$shell" ] && break
  sleep 0.05
done
identity=$(stat -L -c '%d:%i' "/proc/$pid/exe" 2>/dev/null)
exec 3>&-
wait "$pid"
[ $? -eq 42 ] || exit 1
if [ "$exe" = "$probe" ]; then
  echo native
else
  echo "emulated $identity $exe"
fi
