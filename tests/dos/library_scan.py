"""MARAVOX.COM's library scan on the 386 of imitated_pc.py: what it counts on libraries that
would catch a carry from one byte of a word into the next or a slip at the end of a span, and
the instructions it executes for each byte of a 1 MiB library, every iteration of a string
instruction counted as one instruction.

What it counts is read from the program's own state after the run: the dots, and the
countdown that leads to the next dot, give the number of characters exactly.

A hook on every instruction would take minutes in Python, so the count is kept per
translation block: each block adds the number of instructions that start in it, as the
disassembler lists them. Unicorn runs a rep-prefixed instruction as a block of its own for
each iteration, so each iteration counts.

Usage: /usr/bin/python3 library_scan.py MARAVOX.COM MARAVOX.ELF
"""

import subprocess
import sys
import unittest

from imitated_pc import IMAGE, SEGMENT, Pc, symbols
from unicorn import UC_HOOK_BLOCK, UC_HOOK_CODE, UC_HOOK_INTR, UC_HOOK_MEM_WRITE

MIB = 1 << 20
MOST_PER_BYTE = 4.0  # on CR LF text, and on bytes without a carriage return
# The program's countdown, 100 to 0 and then a dot, and the latest character it read.
COUNTDOWN, LAST = (symbols()[name] for name in ("_ZN12_GLOBAL__N_16numberE",
                                                "_ZN12_GLOBAL__N_11xE"))


def instruction_starts():
    """The offsets at which the image's instructions start."""
    listing = subprocess.run(["objdump", "-d", "-m", "i386", "-M", "addr16,data16", IMAGE],
                             check=True, capture_output=True, text=True).stdout
    starts = set()
    for line in listing.splitlines():
        # "  a84:\t66 ad    \tlods ..."; a long instruction's further bytes come on a line
        # of two fields, with no mnemonic.
        fields = line.split("\t")
        if len(fields) >= 3 and fields[0].strip().endswith(":"):
            starts.add(int(fields[0].strip()[:-1], 16))
    return starts


class CountingPc(Pc):
    """A run of the program on a 386 that counts the instructions it executes; with `each`,
    by a hook on every instruction, else by translation blocks."""

    starts = None

    def __init__(self, library, each=False):
        self.each = each
        self.executed = 0
        self.per_block = {}
        super().__init__(library=library)

    def watch(self):
        uc = self.uc
        if self.each:
            uc.hook_add(UC_HOOK_CODE, self.on_each_instruction)
        else:
            if CountingPc.starts is None:
                CountingPc.starts = instruction_starts()
            uc.hook_add(UC_HOOK_BLOCK, self.on_block)
        uc.hook_add(UC_HOOK_INTR, self.on_interrupt)
        # Only writes outside the block, so that the others cost nothing.
        low, high = self.block
        uc.hook_add(UC_HOOK_MEM_WRITE, self.on_write, begin=0, end=low - 1)
        uc.hook_add(UC_HOOK_MEM_WRITE, self.on_write, begin=high, end=0x10FFFF)

    def on_each_instruction(self, uc, address, size, _):
        self.executed += 1

    def on_block(self, uc, address, size, _):
        count = self.per_block.get((address, size))
        if count is None:
            offset = address - SEGMENT * 16
            count = sum(1 for at in range(offset, offset + size) if at in CountingPc.starts)
            self.per_block[(address, size)] = count
        self.executed += count

    def run(self):
        self.uc.emu_start(SEGMENT * 16 + 0x100, 0x10FFFF, timeout=120_000_000)
        if not self.ended:
            self.faults.append("did not end")
        return self


def crlf_text(size):
    """DOS text of `size` bytes: lines of a patch list, each ending in CR LF."""
    lines = []
    for i in range(size // 40 + 1):
        lines.append(b"%03d Patch %-12d op1=%02X op2=%02X fb=%d alg=%d\r\n"
                     % (i % 1000, i, i % 256, i * 7 % 256, i % 8, i % 2))
    return b"".join(lines)[:size]


def without_returns(size):
    """Every byte value but CR and Ctrl-Z, over and over."""
    values = bytes(b for b in range(256) if b not in (0x0D, 0x1A))
    return (values * (size // len(values) + 1))[:size]


def delivered(library):
    """What a DOS text stream delivers from `library`."""
    return library.split(b"\x1A")[0].replace(b"\r", b"")


def counted(pc):
    """What a run of the program counted: the characters, from its dots and the countdown
    that leads to the next dot, and the last of them."""
    start = pc.out.index(b"Loading patches.") + len(b"Loading patches.")
    dots = len(pc.out[start:pc.out.index(b"\r\n", start)])
    countdown = int.from_bytes(pc.data(COUNTDOWN, 2), "little", signed=True)
    return 101 * dots + 100 - countdown, pc.data(LAST, 1)


def the_model(library):
    characters = delivered(library)
    return len(characters), characters[-1:]


class WhatTheScanCounts(unittest.TestCase):
    def expect_model(self, library, context):
        pc = CountingPc(library).run()
        self.assertEqual((pc.faults, pc.status), ([], 0), context)
        self.assertEqual(counted(pc), the_model(library), context)

    def test_every_pair_of_byte_values_at_every_place_of_a_word(self):
        pairs = bytes(b for first in range(256) for second in range(256)
                      if 0x1A not in (first, second) for b in (first, second))
        for at in range(4):
            self.expect_model(b"a" * at + pairs, "pairs at %d" % at)

    def test_a_ctrl_z_at_every_place_of_two_words_and_around_a_span_and_a_read(self):
        # A span counts 127 words, 508 bytes; a read brings 8 KiB.
        text = crlf_text(3 * 8192)
        for at in list(range(8)) + list(range(500, 520)) + list(range(8184, 8200)):
            self.expect_model(text[:at] + b"\x9A\x1A\x8D" + text[at:], "Ctrl-Z at %d" % (at + 1))

    def test_runs_of_returns_longer_than_a_counter_holds(self):
        for run in (255, 256, 257, 65535, 65536, 65537):
            self.expect_model(b"a" + b"\r" * run + b"\xFFb", "%d returns" % run)


class InstructionCount(unittest.TestCase):
    def test_the_block_count_is_the_count_of_every_instruction(self):
        # 20 KiB: reads, spans, the tail of each read and the dots, and the rep stosb that
        # clears .bss, some 13000 iterations.
        library = crlf_text(20 * 1024)
        each = CountingPc(library, each=True).run()
        blocks = CountingPc(library).run()
        self.assertEqual((each.faults, blocks.faults), ([], []))
        self.assertGreater(each.executed, 13000 + len(library))
        self.assertEqual(blocks.executed, each.executed)

    def test_a_megabyte_of_library_takes_at_most_four_instructions_a_byte(self):
        for name, library in [("CR LF text", crlf_text(MIB)),
                              ("bytes without CR", without_returns(MIB))]:
            with self.subTest(name):
                pc = CountingPc(library).run()
                self.assertEqual((pc.faults, pc.status), ([], 0))
                self.assertEqual(counted(pc), the_model(library))
                per_byte = pc.executed / len(library)
                print("%s: %d instructions, %.2f a library byte" % (name, pc.executed, per_byte),
                      file=sys.stderr)
                self.assertLessEqual(per_byte, MOST_PER_BYTE)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
