# int run_program(const char *path, void *parameters, int scrambled): runs a DOS program (int
# 21h, 4B00h) and returns its exit code, or -1 when it could not be started. DOS may change
# every register but CS:IP, so the stack and data segments are set again from CS.
#
# With `scrambled`, DOS only loads the program (4B01h, which fills in its SS:SP and CS:IP at
# offset 0Eh of the parameters), and it starts in an entry state that DOS does not rule out:
# the high words of the 32-bit registers set, ESP's too, FS and GS elsewhere, and every flag
# set but the trap flag, the direction flag among them. Its termination address is `returned`.
        .code16
        .text
        .globl run_program
run_program:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        movl 20(%esp), %edx
        movl 24(%esp), %ebx
        movb 28(%esp), %al        # 4B00h: load and run; 4B01h: load only
        movb %al, %cs:to_start
        movw %sp, %cs:saved_sp
        movw %bx, %cs:parameters
        movb $0x4B, %ah
        int $0x21
returned:                         # also where a program started here ends up
        movw %cs, %bx             # moves leave the carry flag alone
        movw %bx, %ss
        movw %cs:saved_sp, %sp
        movzwl %sp, %esp          # the high word a scrambled start leaves
        movw %bx, %ds
        movw %bx, %es
        cld
        jc 1f
        cmpb $0, %cs:to_start
        jne start_scrambled
        movb $0x4D, %ah           # the child's exit code, in AL
        int $0x21
        movzbl %al, %eax
        jmp 2f
1:      movl $-1, %eax
2:      popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        retl

start_scrambled:
        movb $0, %cs:to_start
        movw %cs:parameters, %bx
        movw 0x14(%bx), %es       # the program's segment prefix: CS, for a .COM
        movw $returned, %es:0x0A  # its termination address
        movw %cs, %es:0x0C
        movw 0x10(%bx), %ss       # the program's stack, less the word for AX that DOS left
        movw 0x0E(%bx), %sp
        addw $2, %sp
        pushw $0x7ED7             # FLAGS: all but TF (bit 8) and the reserved bits
        pushw 0x14(%bx)           # CS:IP, for the iret
        pushw 0x12(%bx)
        movw %es, %ax
        movw %ax, %ds
        movw $0x1234, %ax
        movw %ax, %fs
        movw $0xFEDC, %ax
        movw %ax, %gs
        movl $0xA5A50000, %eax
        movl $0x5A5A0000, %ebx
        movl $0xC3C300FF, %ecx
        movl $0x3C3C0000, %edx
        movl $0x96960000, %esi
        movl $0x69690000, %edi
        movl $0xF0F0091C, %ebp
        orl $0x87870000, %esp
        iret

saved_sp:
        .word 0
parameters:
        .word 0
to_start:
        .byte 0
        .section .note.GNU-stack, "", @progbits
