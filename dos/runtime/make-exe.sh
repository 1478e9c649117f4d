#!/bin/sh
# QUORVANE.EXE from the linked image (an ELF file of quorvane.ld's layout):
#
#   make-exe.sh ELF EXE [TOOL_PREFIX]
#
# The image's bytes (objcopy), with the instructions of a 686 that Debian's 32-bit runtime
# libraries hold and a 486 lacks made harmless: ENDBR32 and RDSSPD (no-ops where shadow
# stacks are off, as they always are here) become a 4-byte LEA that does nothing; CMOVcc
# becomes INT 30h+cc, emulated at run time (fault.c); any other such instruction, or any of
# the FPU's, stops the build. Then the MZ
# header (MZ.ASM) around it.
set -eu
elf=$1
exe=$2
prefix=${3:-i686-linux-gnu-}
here=$(cd "$(dirname "$0")" && pwd)
work=$exe.parts
mkdir -p "$work"

"${prefix}objcopy" -O binary -j .stub16 -j .text -j .rodata -j .eh_frame_hdr -j .eh_frame -j .gcc_except_table \
  -j .init_array -j .data -j .tdata "$elf" "$work/image.bin"

"${prefix}objdump" -d --no-show-raw-insn "$elf" >"$work/code.txt"
# (The 16-bit start-up is left out: disassembled as 32-bit code it reads as nonsense.) x87
# instructions count too: a 486SX has no FPU, and the program computes with none.
sed -n '/^Disassembly of section \.text/,$p' "$work/code.txt" >"$work/code32.txt"
if grep -E '^ *[0-9a-f]+:[[:space:]]+(f[a-z]+|sysenter|rdtsc|cmpxchg8b|ud2|movnt|prefetch|[a-z]*xmm)' \
  "$work/code32.txt" | grep -vE '[[:space:]](fs|fwait)[[:space:]]*$' >"$work/unknown.txt"; then
  echo "make-exe.sh: instructions a 486 lacks:" >&2
  head "$work/unknown.txt" >&2
  exit 1
fi
patched=0
for address in $(sed -n 's/^ *\([0-9a-f]*\):[[:space:]]*\(endbr32\|rdsspd\).*/\1/p' "$work/code.txt"); do
  printf '\215\164\046\000' |
    dd of="$work/image.bin" bs=1 seek=$((0x$address)) conv=notrunc status=none
  patched=$((patched + 1))
done

# CMOVcc (0F 40+cc ModR/M ...) becomes INT 30h+cc (CD 30+cc) with its operand bytes after
# it: the same length, and a software interrupt rather than a fault (fault.c emulates both).
cmovs=0
for address in $(sed -n 's/^ *\([0-9a-f]*\):[[:space:]]*cmov.*/\1/p' "$work/code32.txt"); do
  opcode=$(od -An -tu1 -j $((0x$address)) -N 2 "$work/image.bin")
  set -- $opcode
  if [ "$1" -eq 15 ] && [ $(($2 & 240)) -eq 64 ]; then
    printf "\\315\\$(printf '%03o' $((0x30 + ($2 & 15))))" |
      dd of="$work/image.bin" bs=1 seek=$((0x$address)) conv=notrunc status=none
    cmovs=$((cmovs + 1))
  fi
done

symbol() { "${prefix}nm" "$elf" | awk -v name="$1" '$3 == name { print $1 }'; }
file_bytes=$(stat -c %s "$work/image.bin")
bss_end=$((0x$(symbol __noinit_end)))
extra=$(((bss_end - file_bytes + 15) / 16 + 4096))
nasm -f bin -o "$exe" -DIMAGE="\"$work/image.bin\"" -DENTRY=0x$(symbol qv_entry16) \
  -DSTACK=0x$(symbol qv_rm_stack_top) -DEXTRA=$extra "$here/MZ.ASM"
all_cmovs=$(grep -cE '^ *[0-9a-f]+:[[:space:]]+cmov' "$work/code32.txt" || true)
echo "$exe: $(stat -c %s "$exe") bytes, $((bss_end - file_bytes)) more in memory;" \
  "$patched ENDBR32/RDSSPD made no-ops, $cmovs of $all_cmovs CMOVcc made INT 30h+cc"
