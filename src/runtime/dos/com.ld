/* Lays out a .COM image: one segment, loaded at offset 0x100, behind the program segment
   prefix. Only code and initialized data go into the file. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)
SECTIONS
{
  . = 0x100;
  .text : { *(.text.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*) *(COMMON)
    __bss_end = .;
  }
  /* The program starts only in a memory block that holds the image, .bss and a stack of
     this size: the deepest call chain takes under 200 bytes, and DOS and interrupt handlers
     push onto the same stack. */
  __stack_size = 2048;
  __memory_needed = __bss_end + __stack_size;
  ASSERT(__memory_needed < 0xFFFE, "the program outgrows its 64 KiB segment")
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.init_array*) *(.ctors*) }
}
