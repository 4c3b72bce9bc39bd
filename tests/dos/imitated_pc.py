"""MARAVOX.COM on an imitated PC: Unicorn runs the real-mode image with a small DOS of this
file's own behind int 21h, so that the startup checks meet processors and memory that DOSBox
cannot stage.

An 8086 or 80186 is imitated by setting FLAGS bits 12-15 in the word each pushf leaves on the
stack, an 80286 in real mode by clearing them; left alone, Unicorn is a 386 or later. On an
imitated older processor, any instruction that processor lacks fails the run.

Usage: /usr/bin/python3 imitated_pc.py MARAVOX.COM MARAVOX.ELF
"""

import random
import subprocess
import sys
import unittest

from unicorn import (UC_ARCH_X86, UC_HOOK_CODE, UC_HOOK_INTR, UC_HOOK_MEM_WRITE, UC_MODE_16, Uc,
                     UcError)
from unicorn.x86_const import (UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CS, UC_X86_REG_CX,
                               UC_X86_REG_DS, UC_X86_REG_DX, UC_X86_REG_EAX, UC_X86_REG_EBP,
                               UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDI, UC_X86_REG_EDX,
                               UC_X86_REG_EFLAGS, UC_X86_REG_ES, UC_X86_REG_ESI, UC_X86_REG_ESP,
                               UC_X86_REG_FS, UC_X86_REG_GS, UC_X86_REG_IP, UC_X86_REG_SP,
                               UC_X86_REG_SS)

PROGRAM, IMAGE = sys.argv[1], sys.argv[2]

SEGMENT = 0x1000  # where the program segment prefix lies
CARRY = 1

# Opcodes that an 8086 or 8088 lacks: the 80186 additions (pusha, popa, bound, push and imul
# with an immediate, ins and outs, shifts by an immediate count, enter, leave) and arpl.
ADDED_BY_186_AND_286 = {0x60, 0x61, 0x62, 0x63, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E,
                        0x6F, 0xC0, 0xC1, 0xC8, 0xC9}
PREFIXES_OF_386 = {0x64, 0x65, 0x66, 0x67}  # FS, GS, operand size, address size
LEGACY_PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}


def lacking(processor, code):
    """Why `processor` cannot run the instruction `code`, or None."""
    at = 0
    while code[at] in LEGACY_PREFIXES | PREFIXES_OF_386:
        if code[at] in PREFIXES_OF_386:
            return "prefix %02Xh" % code[at]
        at += 1
    opcode = code[at]
    if opcode == 0x0F:
        # The 80286's only two-byte opcodes are its protected-mode system instructions.
        if processor == "8086" or code[at + 1] > 0x06:
            return "opcode 0Fh %02Xh" % code[at + 1]
    if processor == "8086" and opcode in ADDED_BY_186_AND_286:
        return "opcode %02Xh" % opcode
    return None


def scrambled_entry(seed):
    """Registers as DOS may leave them at entry, where it promises nothing: every 32-bit
    register with its high word set, ESP too (SP stays FFFEh), FS and GS anywhere, and random
    FLAGS with the direction flag set. The trap flag stays clear: no debugger is attached."""
    rng = random.Random(seed)
    registers = [(r, rng.getrandbits(32) | 0x10000) for r in (
        UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI,
        UC_X86_REG_EDI, UC_X86_REG_EBP)]
    registers += [(UC_X86_REG_ESP, rng.getrandbits(16) << 16 | 0x1_FFFE)]
    registers += [(r, rng.getrandbits(16)) for r in (UC_X86_REG_FS, UC_X86_REG_GS)]
    status, interrupts, iopl_and_nt, direction, always_one = 0x08D5, 0x0200, 0x7000, 0x0400, 2
    flags = rng.getrandbits(16) & (status | interrupts | iopl_and_nt) | direction | always_one
    return registers + [(UC_X86_REG_EFLAGS, flags)]


def symbols():
    """The addresses of the linked image's symbols, by name."""
    listing = subprocess.run(["nm", IMAGE], check=True, capture_output=True, text=True).stdout
    rows = (line.split() for line in listing.splitlines())
    return {name: int(value, 16) for value, _, name in rows}


class Pc:
    """One run of the program: processor "8086", "80286" or "386"; `dos` the version that
    AH=30h reports, where (0, 0) is DOS 1 itself, which lacks the call and leaves AL 0, and
    below 2.0 there are only DOS 1's calls; `paragraphs` the size of the program's memory
    block; `library` what PATCHLIB.DAT holds, or None for a missing one; `entry` registers
    that differ at entry from the clean state DOSBox gives, as (register, value) pairs."""

    def __init__(self, processor="386", dos=(5, 0), paragraphs=0x1000, library=None, entry=()):
        self.processor, self.dos, self.library = processor, dos, library
        self.block = (SEGMENT * 16, (SEGMENT + paragraphs) * 16)
        self.out, self.err, self.console = b"", b"", b""
        self.status = None  # None: ended through int 20h, which has no status
        self.ended = False
        self.faults = []
        self.lowest_sp = 0xFFFE
        self.read_at = 0

        uc = self.uc = Uc(UC_ARCH_X86, UC_MODE_16)
        uc.mem_map(0, 0x110000)
        psp = bytearray(0x100)
        psp[0:2] = b"\xCD\x20"
        psp[2:4] = (SEGMENT + paragraphs).to_bytes(2, "little")
        psp[0x80:0x82] = b"\x00\x0D"
        with open(PROGRAM, "rb") as f:
            uc.mem_write(SEGMENT * 16, bytes(psp) + f.read())
        for register in (UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS):
            uc.reg_write(register, SEGMENT)
        uc.reg_write(UC_X86_REG_SP, 0xFFFE)  # as DOSBox starts it, whatever the block
        for register, value in entry:
            uc.reg_write(register, value)
        self.after_pushf = False
        self.watch()

    def watch(self):
        """Hooks the run's instructions, interrupts and writes."""
        self.uc.hook_add(UC_HOOK_CODE, self.on_instruction)
        self.uc.hook_add(UC_HOOK_INTR, self.on_interrupt)
        self.uc.hook_add(UC_HOOK_MEM_WRITE, self.on_write)

    def run(self):
        try:
            self.uc.emu_start(SEGMENT * 16 + 0x100, 0x10FFFF, count=5_000_000)
        except UcError as error:  # a fetch, read or write outside the imitated memory
            self.faults.append("%s, IP %04Xh" % (error, self.uc.reg_read(UC_X86_REG_IP)))
        if not self.ended:
            self.faults.append("did not end")
        return self

    def linear(self, segment_register, offset):
        return self.uc.reg_read(segment_register) * 16 + offset

    def on_instruction(self, uc, address, size, _):
        if self.after_pushf:
            self.after_pushf = False
            at = self.linear(UC_X86_REG_SS, uc.reg_read(UC_X86_REG_SP))
            pushed = int.from_bytes(uc.mem_read(at, 2), "little")
            pushed = pushed | 0xF000 if self.processor == "8086" else pushed & 0x0FFF
            uc.mem_write(at, pushed.to_bytes(2, "little"))
        self.lowest_sp = min(self.lowest_sp, uc.reg_read(UC_X86_REG_SP))
        if self.processor == "386":
            return
        code = bytes(uc.mem_read(address, max(size, 2)))
        why = lacking(self.processor, code)
        if why:
            self.faults.append("%s at %04Xh: no %s" % (why, address - SEGMENT * 16,
                                                       self.processor))
            uc.emu_stop()
        self.after_pushf = code[0] == 0x9C

    def on_write(self, uc, access, address, size, value, _):
        low, high = self.block
        if not (low <= address and address + size <= high):
            self.faults.append("wrote %d bytes at %05Xh, outside the block" % (size, address))
            uc.emu_stop()

    def data(self, offset, size):
        return bytes(self.uc.mem_read(self.linear(UC_X86_REG_DS, offset), size))

    def reply(self, ax, failed=False, registers=()):
        uc = self.uc
        uc.reg_write(UC_X86_REG_AX, ax)
        for register, value in registers:
            uc.reg_write(register, value)
        flags = uc.reg_read(UC_X86_REG_EFLAGS)
        uc.reg_write(UC_X86_REG_EFLAGS, flags | CARRY if failed else flags & ~CARRY)

    def end(self, status):
        self.status, self.ended = status, True
        self.uc.emu_stop()

    def on_interrupt(self, uc, number, _):
        ax, bx, cx, dx = (uc.reg_read(r) for r in (UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX,
                                                   UC_X86_REG_DX))
        function = ax >> 8
        if number == 0x20:
            return self.end(None)
        if number != 0x21:
            self.faults.append("int %02Xh" % number)
            return uc.emu_stop()
        if function == 0x30:
            self.reply(self.dos[0] | self.dos[1] << 8,
                       registers=[(UC_X86_REG_BX, 0xFFFF), (UC_X86_REG_CX, 0xFFFF)])
        elif function == 0x09:
            text = self.data(dx, 0x1000)
            self.console += text[:text.index(b"$")]
        elif self.dos[0] < 2:
            self.faults.append("DOS 1 has no function %02Xh" % function)
            uc.emu_stop()
        elif function == 0x4C:
            self.end(ax & 0xFF)
        elif function == 0x40 and bx in (1, 2):
            if bx == 1:
                self.out += self.data(dx, cx)
            else:
                self.err += self.data(dx, cx)
            self.reply(cx)
        elif ax == 0x4400:
            self.reply(ax, registers=[(UC_X86_REG_DX, 0)])  # a file, not a device
        elif function == 0x3D:
            self.reply(2, failed=True) if self.library is None else self.reply(5)
        elif function == 0x3F and bx == 5:
            piece = self.library[self.read_at:self.read_at + cx]
            self.read_at += len(piece)
            uc.mem_write(self.linear(UC_X86_REG_DS, dx), piece)
            self.reply(len(piece))
        elif function == 0x3E:
            self.reply(0)
        else:
            self.faults.append("unexpected DOS call AX=%04Xh BX=%04Xh" % (ax, bx))
            uc.emu_stop()


PROCESSOR_MESSAGE = b"MARAVOX needs an 80386 processor or later.\r\n"
DOS_MESSAGE = b"MARAVOX needs DOS 2.0 or later.\r\n"
MEMORY_MESSAGE = b"Not enough memory to run MARAVOX.\r\n"
MISSING = b"Patch Library could not be opened: No such file or directory\r\n"


class StartupChecks(unittest.TestCase):
    def setUp(self):
        with open(PROGRAM, "rb") as f:
            self.image = (0x100 + len(f.read()) + 15) // 16  # paragraphs: PSP and image
        names = symbols()
        self.least = (names["__memory_needed"] + 15) // 16  # the smallest block that will do
        self.bss_end = names["__bss_end"]

    def test_refusals_write_one_line_and_nothing_outside_the_block(self):
        small, short = self.image, self.least - 1
        for processor, dos, paragraphs, err, console, status in [
                ("8086", (5, 0), 0x1000, PROCESSOR_MESSAGE, b"", 1),
                ("80286", (3, 30), 0x1000, PROCESSOR_MESSAGE, b"", 1),
                ("8086", (5, 0), small, PROCESSOR_MESSAGE, b"", 1),
                ("8086", (0, 0), 0x1000, b"", PROCESSOR_MESSAGE, None),  # no handles, no status
                ("386", (0, 0), 0x1000, b"", DOS_MESSAGE, None),
                ("386", (1, 0), 0x1000, b"", DOS_MESSAGE, None),  # a later DOS told to say 1
                ("386", (1, 99), 0x1000, b"", DOS_MESSAGE, None),
                ("386", (5, 0), small, MEMORY_MESSAGE, b"", 1),
                ("386", (5, 0), short, MEMORY_MESSAGE, b"", 1),
        ]:
            with self.subTest(processor=processor, dos=dos, paragraphs=paragraphs):
                pc = Pc(processor, dos, paragraphs).run()
                self.assertEqual(pc.faults, [])
                self.assertEqual((pc.err, pc.out, pc.console), (err, b"", console))
                self.assertEqual(pc.status, status)

    def test_a_386_on_dos_2_0_or_later_goes_on_into_the_program(self):
        for dos in [(2, 0), (2, 1), (3, 30), (5, 0)]:
            with self.subTest(dos=dos):
                pc = Pc("386", dos).run()
                self.assertEqual(pc.faults, [])
                self.assertEqual((pc.err, pc.status), (MISSING, 1))
                self.assertTrue(pc.out.startswith(b"Program Started.\r\n"))

    def test_runs_from_any_entry_state_dos_leaves(self):
        for seed in range(8):
            with self.subTest(seed=seed):
                pc = Pc(library=b"a" * 303, entry=scrambled_entry(seed)).run()
                self.assertEqual(pc.faults, [])
                self.assertEqual((pc.err, pc.status), (b"", 0))
                self.assertIn(b"Loading patches....\r\n", pc.out)

    def test_the_smallest_block_that_will_do_runs_the_program_inside_it(self):
        for library, status in [(None, 1), (b"a" * 303, 0)]:
            with self.subTest(library=library is not None):
                pc = Pc(paragraphs=self.least, library=library).run()
                self.assertEqual(pc.faults, [])
                self.assertEqual(pc.status, status)
                if library:
                    self.assertIn(b"Loading patches....\r\n", pc.out)
                # The program's own calls leave most of the stack to DOS and interrupts.
                room = self.least * 16 - self.bss_end
                used = self.least * 16 - pc.lowest_sp
                self.assertLess(used, room // 4, "stack: %d of %d bytes" % (used, room))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
