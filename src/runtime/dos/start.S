# Entry of a .COM program. DOS loads it at offset 0x100 of a segment of its own, with CS, DS,
# ES and SS all that segment and SP near its top, and leaves .bss as it found the memory.
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cld
        movzwl %sp, %esp          # the compiled code addresses the stack through all of ESP
        xorl %ebp, %ebp
        movw $__bss_start, %di
        movw $__bss_end, %cx
        subw %di, %cx
        xorb %al, %al
        rep stosb
        calll _Z4mainv            # main, as a freestanding C++ build names it; compiled code
                                  # calls and returns with 32-bit addresses
        movb %al, %ah             # main does not return; should it, its result is the status
        movb $0x4C, %ah
        int $0x21
        .section .note.GNU-stack, "", @progbits
