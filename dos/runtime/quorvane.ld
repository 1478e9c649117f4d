/* QUORVANE.EXE's image: one flat block linked at offset 0, loaded by DOS right after the
   PSP. The start-up's 16-bit part comes first (real mode reaches it from the image's own
   segment), then the 32-bit code and data; the zeroed data and the stack follow the part
   that the file holds. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(qv_entry16)

SECTIONS
{
  . = 0;
  .stub16 : { KEEP(*(.stub16)) }
  . = ALIGN(16);
  .text : { *(.text.unlikely .text.unlikely.*) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .eh_frame_hdr : { __eh_frame_hdr_start = .; *(.eh_frame_hdr) }
  .eh_frame : {
    KEEP(*(.eh_frame))
    LONG(0)
  }
  .gcc_except_table : { *(.gcc_except_table .gcc_except_table.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
  }
  .data : { *(.data .data.* .got .got.plt) }
  . = ALIGN(16);
  /* The thread-local data's first image: copied below the thread pointer at start. */
  .tdata : { __tdata_start = .; *(.tdata .tdata.*) __tdata_end = .; }
  .tbss : { *(.tbss .tbss.*) }
  __tls_align = MAX(ALIGNOF(.tdata), ALIGNOF(.tbss));
  __tls_size = ALIGN(ADDR(.tbss) + SIZEOF(.tbss) - ADDR(.tdata), __tls_align);
  . = ALIGN(16);
  __image_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*) *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  /* What is not zeroed at start (the stack, buffers that are always written before they
     are read): the emulator's time for zeroing it is a start's time. */
  .noinit (NOLOAD) : {
    *(.noinit .noinit.*)
    . = ALIGN(16);
    __noinit_end = .;
  }
  /DISCARD/ : { *(.note .note.*) *(.comment) *(.interp) *(.dynamic) }
}
