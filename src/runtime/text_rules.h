// The DOS text-mode rules for input: every carriage return (0x0D) is dropped, and the first
// Ctrl-Z (0x1A) ends the input. Every other byte is one character.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace runtime {

constexpr uint8_t carriage_return = 0x0D;
constexpr uint8_t end_of_text = 0x1A;  // Ctrl-Z

// What a run of bytes delivers under the text rules.
struct Tally {
  size_t characters;  // characters delivered
  size_t consumed;    // bytes taken, up to and including a Ctrl-Z
  bool ends_input;    // a Ctrl-Z was met
};

// Counts what `bytes` deliver from `from` on, one byte at a time, with `dropped` carriage
// returns already found before it.
inline Tally tally_bytes(const uint8_t *bytes, size_t size, size_t from, size_t dropped) {
  for (size_t i = from; i < size; ++i) {
    if (bytes[i] == end_of_text) return Tally{i - dropped, i + 1, true};
    dropped += bytes[i] == carriage_return;
  }
  return Tally{size - dropped, size, false};
}

// The bytes of a chunk of the portable form: at most 255, so that an 8-bit counter cannot wrap.
constexpr size_t text_chunk = 128;

// Counts what `bytes` deliver: the portable form of the scan. Whole chunks go first: their
// fixed length and narrow counters let the compiler turn the loop into vector code. The
// rest, and a chunk that holds a Ctrl-Z, go byte by byte.
inline Tally tally_text(const uint8_t *bytes, size_t size) {
  size_t dropped = 0;
  size_t done = 0;
  for (; size - done >= text_chunk; done += text_chunk) {
    const uint8_t *part = bytes + done;
    uint8_t returns = 0;
    uint8_t stops = 0;
    for (size_t i = 0; i < text_chunk; ++i) {
      returns = static_cast<uint8_t>(returns + (part[i] == carriage_return));
      stops = static_cast<uint8_t>(stops | (part[i] == end_of_text));
    }
    if (stops != 0) break;
    dropped += returns;
  }
  return tally_bytes(bytes, size, done, dropped);
}

}  // namespace runtime
