// The library scan for a 386 in real mode, four bytes at a time in 32-bit registers. The DOS
// build scans with it; on x86-64 the tests run it against the portable loop, since its loop
// assembles alike in both modes.
//
// Each byte of a word is tested exactly, with no carry from one byte into the next: with p
// the word's low seven bits of each byte, (p XOR v) + 0x7F7F7F7F has the high bit of a byte
// set where those bits differ from v's, and an OR with the word's own high bits sets it where
// the byte is 80h or above. Per-byte counters of the bytes that are not carriage returns are
// summed every span of at most 127 words, before a counter could wrap. A word that holds a
// Ctrl-Z ends the span uncounted and goes to the byte loop, which finds its place.
#pragma once

#include "../text_rules.h"

#include <stddef.h>
#include <stdint.h>

namespace runtime {
namespace i386_scan {

constexpr size_t words_per_span = 128;  // loaded; the last is tested but left to the next span

// What each counted word adds to the counters besides its count (see count_span).
constexpr uint32_t word_bias = 0x00FEFEFE;

// Counts the words at `at` until `left` + 1 of them have been loaded or one holds a Ctrl-Z,
// leaving `at` past the last word loaded, which is not counted. `left`, at most 127, comes
// back as 0xFFFFFFFF when the span ran out, and as any other value when that word holds a
// Ctrl-Z. Each counted word adds to `lanes`, in each byte, 1 where its byte is not a carriage
// return, and word_bias besides.
//
// The loop is written out because the compiler's form of it, in C++, takes 20 instructions
// a word; this one takes 15, all on registers. It enters at the load of the first word; the
// count of a word follows its test, with p in EAX and, in `high`, the word's high bits over
// all-ones low bits. The test gives 0xFFFFFFFF for a word that holds no Ctrl-Z, and at most
// 0xFFFFFF7F otherwise; adding that to `left` carries only when the word is clear and rounds
// are left, so one jump both ends the span and stops at a Ctrl-Z. The count takes the same
// shape: shifted down by 7, each byte's high bit lands in its lowest bit, under the seven
// all-ones bits of the byte above (none above the top byte), which add the same word_bias
// each time instead of being masked off.
inline void count_span(const uint8_t *&at, uint32_t &left, uint32_t &lanes) {
  uint32_t low, high, test;
  asm("jmp 2f\n"
      "1:\n\t"
      "xorl $0x0D0D0D0D, %[low]\n\t"  // count the word tested last
      "addl $0x7F7F7F7F, %[low]\n\t"
      "orl %[high], %[low]\n\t"  // high bit of each byte: not a carriage return
      "shrl $7, %[low]\n\t"
      "addl %[low], %[lanes]\n"
      "2:\n\t"
      "lodsl\n\t"  // the next word, into EAX (real mode steps SI: pointers are under 64 KiB)
      "movl %[low], %[high]\n\t"
      "andl $0x7F7F7F7F, %[low]\n\t"
      "orl $0x7F7F7F7F, %[high]\n\t"
      "movl %[low], %[test]\n\t"
      "xorl $0x1A1A1A1A, %[test]\n\t"
      "addl $0x7F7F7F7F, %[test]\n\t"
      "orl %[high], %[test]\n\t"  // all ones when the word holds no Ctrl-Z
      "addl %[test], %[left]\n\t"
      "jc 1b"
      : [at] "+S"(at), [left] "+c"(left), [lanes] "+r"(lanes), [low] "=&a"(low), [high] "=&r"(high),
        [test] "=&r"(test)
      :
      : "cc", "memory");
}

// The sum of the four byte counters, each at most 127.
inline uint32_t lane_sum(uint32_t lanes) {
  const uint32_t pairs = lanes + (lanes >> 8);  // bytes 0 and 2 hold the sums of two
  return (pairs & 0xFF) + ((pairs >> 16) & 0xFF);
}

}  // namespace i386_scan

// Counts what `bytes` deliver: whole spans of words first, then the rest, and a word that
// holds a Ctrl-Z, byte by byte.
inline Tally tally_text_i386(const uint8_t *bytes, size_t size) {
  const uint8_t *at = bytes;
  const uint8_t *const end = bytes + size;
  size_t kept = 0;  // bytes counted that are not carriage returns
  while (end - at >= 8) {
    const size_t words = static_cast<size_t>(end - at) / 4;
    const size_t loads = words < i386_scan::words_per_span ? words : i386_scan::words_per_span;
    uint32_t left = static_cast<uint32_t>(loads - 1);
    const uint8_t *const from = at;
    uint32_t lanes = 0;
    i386_scan::count_span(at, left, lanes);
    at -= 4;  // the word last loaded, not counted
    const uint32_t counted = static_cast<uint32_t>(at - from) / 4;
    kept += i386_scan::lane_sum(lanes - counted * i386_scan::word_bias);
    if (left != 0xFFFFFFFF) break;
  }
  const size_t done = static_cast<size_t>(at - bytes);
  return tally_bytes(bytes, size, done, done - kept);
}

}  // namespace runtime
