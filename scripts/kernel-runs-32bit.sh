#!/usr/bin/env bash
# Exit status 0 when this machine's kernel runs 32-bit (i386) Linux programs,
# 1 when it does not ("Exec format error"). Asks the kernel itself: writes a
# tiny static 32-bit program (an ELF header, one program header and nine
# bytes of code that exit with status 42) and runs it. The kernel version
# says nothing about this; some kernels are built without 32-bit support.
set -uo pipefail
folder=$(cd "$(dirname "$0")/.." && pwd)/build
mkdir -p "$folder"
probe=$(mktemp "$folder/.probe32.XXXXXX")
trap 'rm -f "$probe"' EXIT

# ELF header: 32-bit, little-endian, executable for i386, entry 0x08048054.
elf_header='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'
elf_header+='\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00'
elf_header+='\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00'
# One loadable segment: the whole 93-byte file at 0x08048000, read + execute.
program_header='\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08'
program_header+='\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'
# xor ebx,ebx; mov bl,42; xor eax,eax; inc eax (exit); int 0x80
code='\x31\xdb\xb3\x2a\x31\xc0\x40\xcd\x80'
printf "$elf_header$program_header$code" >"$probe"
chmod +x "$probe"
"$probe" 2>/dev/null
[ $? -eq 42 ]
