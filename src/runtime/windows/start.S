# Entry of the Windows console program, in place of a C runtime's: runs main and ends the
# process with its result, should it ever return.
        .text
        .globl start
start:
        subq $40, %rsp            # 16-byte alignment and the callee's 32-byte shadow space
        call main
        movl %eax, %ecx
        call *__imp_ExitProcess(%rip)
