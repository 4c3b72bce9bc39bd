# A DOS read that fails, which DOSBox itself never gives for a file opened for reading: a
# handler on int 21h that answers every read (AH=3Fh) of a handle from 5 up, the first a
# program opens, with carry set and error 5, access denied. Everything else goes on to DOS.
#
# void install_read_fault(void);  void remove_read_fault(void);
        .code16
        .text
        .globl install_read_fault
install_read_fault:
        pushl %ebx
        pushw %es
        movw $0x3521, %ax         # ES:BX = the vector as it is
        int $0x21
        movw %bx, %cs:dos_vector
        movw %es, %cs:dos_vector+2
        popw %es
        popl %ebx
        movw $0x2521, %ax         # DS:DX = our handler; DS is our segment
        movw $failing_reads, %dx
        int $0x21
        retl

        .globl remove_read_fault
remove_read_fault:
        pushw %ds
        movw $0x2521, %ax
        movw %cs:dos_vector, %dx
        movw %cs:dos_vector+2, %ds
        int $0x21
        popw %ds
        retl

failing_reads:
        cmpb $0x3F, %ah
        jne 1f
        cmpw $5, %bx
        jb 1f
        movw $5, %ax
        pushw %bp
        movw %sp, %bp
        orw $1, 6(%bp)            # the carry flag in the FLAGS that iret takes back
        popw %bp
        iret
1:      ljmp *%cs:dos_vector

dos_vector:
        .word 0, 0
        .section .note.GNU-stack, "", @progbits
