# Entry of a .COM program. DOS loads it at offset 0x100 of a segment of its own, with CS, DS,
# ES and SS all that segment and SP near its top, and leaves .bss as it found the memory.
#
# Before anything else it makes sure the program can run here, and otherwise says why on
# standard error and ends with status 1: the processor must be a 386 or later, DOS 2.0 or
# later, and the memory block must hold the image, .bss and the stack. Up to the processor
# check, and in `refuse`, the code is 8086 code, and its jumps are short ones.
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cld
        # DOS may give the program less than 64 KiB and still start SP near the top of the
        # segment, outside its block. Before anything is pushed, the stack goes to the top of
        # the block, or to the top of the segment where the block reaches beyond. The word at
        # offset 2 of the program segment prefix is the segment just past the block.
        movw 2, %ax
        movw %cs, %bx
        subw %bx, %ax             # the block's size, in 16-byte paragraphs
        movw $0xFFFE, %sp
        cmpw $0x1000, %ax
        jae processor
        movb $4, %cl
        shlw %cl, %ax
        movw %ax, %sp

processor:
        # The top four FLAGS bits cannot be cleared on an 8086 or 80186, and cannot be set
        # on an 80286 in real mode; a 386 clears bit 15 and sets bits 12-14 at will.
        pushf
        popw %bx                  # the FLAGS, to restore
        movw %bx, %ax
        andw $0x0FFF, %ax
        pushw %ax
        popf
        pushf
        popw %ax
        andw $0xF000, %ax
        cmpw $0xF000, %ax
        je old_processor          # bits 12-15 stayed set
        movw %bx, %ax
        orw $0xF000, %ax
        pushw %ax
        popf
        pushf
        popw %ax
        pushw %bx
        popf
        testw $0xF000, %ax
        jnz dos_version           # bits 12-14 could be set: a 386 or later
old_processor:
        movw $processor_message, %dx
        movw $(processor_message_end - processor_message), %cx
        jmp refuse

dos_version:
        movb $0x30, %ah           # DOS 1 answers with AL=0
        int $0x21
        cmpb $2, %al
        jae memory
        movw $dos_message, %dx
        movw $(dos_message_end - dos_message), %cx
        jmp refuse

memory:                           # room for the image, .bss and the stack below SP
        cmpw $__memory_needed, %sp
        jae start_program
        movw $memory_message, %dx
        movw $(memory_message_end - memory_message), %cx
        jmp refuse

start_program:
        movzwl %sp, %esp          # the compiled code addresses the stack through all of ESP
        xorl %ebp, %ebp
        movw $__bss_start, %di
        movw $__bss_end, %cx
        subw %di, %cx
        xorb %al, %al
        rep stosb
        calll _Z4mainv            # main, as a freestanding C++ build names it; compiled code
                                  # calls and returns with 32-bit addresses
        movb $0x4C, %ah           # main does not return; should it, its result is the status
        int $0x21

# Writes the CX bytes at DX, which a '$' follows, and ends the program: on DOS 2.0 or later
# to standard error, ending with status 1; on DOS 1, which has neither handles nor exit
# codes, to the console through AH=09h, ending through int 20h.
refuse:
        pushw %cx
        movb $0x30, %ah           # changes BX and CX
        int $0x21
        popw %cx
        cmpb $2, %al
        jb 1f
        movb $0x40, %ah
        movw $2, %bx
        int $0x21
        movw $0x4C01, %ax
        int $0x21
1:      movb $0x09, %ah
        int $0x21
        int $0x20                 # CS is the program segment prefix's, as int 20h needs

processor_message:
        .ascii "MARAVOX needs an 80386 processor or later.\r\n"
processor_message_end:
        .ascii "$"
dos_message:
        .ascii "MARAVOX needs DOS 2.0 or later.\r\n"
dos_message_end:
        .ascii "$"
memory_message:
        .ascii "Not enough memory to run MARAVOX.\r\n"
memory_message_end:
        .ascii "$"

        .section .note.GNU-stack, "", @progbits
