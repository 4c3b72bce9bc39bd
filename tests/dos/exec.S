# int run_program(const char *path, const void *parameters): runs a DOS program (int 21h,
# 4B00h) and returns its exit code, or -1 when it could not be started. DOS may change every
# register but CS:IP, so the stack and data segments are set again from CS.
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
        movw %sp, %cs:saved_sp
        movw $0x4B00, %ax
        int $0x21
        movw %cs, %bx             # moves leave the carry flag alone
        movw %bx, %ss
        movw %cs:saved_sp, %sp
        movw %bx, %ds
        movw %bx, %es
        jc 1f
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
saved_sp:
        .word 0
        .section .note.GNU-stack, "", @progbits
