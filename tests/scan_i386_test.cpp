// The DOS program's form of the library scan against the plain model, on what its word test
// and its spans could get wrong: a carry from one byte of a word into the next, whatever the
// byte values, and the ends of its spans.

#include "scan/i386.h"
#include "scan_forms.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr std::size_t span = 4 * runtime::i386_scan::words_per_span;

// Scans `bytes` placed `shift` bytes into a buffer, so that its words meet every alignment.
runtime::Tally scan(const std::string &bytes, std::size_t shift) {
  const std::string buffer = std::string(shift, 'p') + bytes;
  return runtime::tally_text_i386(reinterpret_cast<const std::uint8_t *>(buffer.data()) + shift,
                                  bytes.size());
}

::testing::AssertionResult counts_as_the_model(const std::string &bytes, std::size_t shift = 0) {
  const runtime::Tally got = scan(bytes, shift), want = scan_forms::model(bytes);
  if (scan_forms::same(got, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << bytes.size() << " bytes shifted by " << shift << ": " << got.characters
         << " characters of " << got.consumed << " bytes" << (got.ends_input ? ", ended" : "")
         << "; the model says " << want.characters << " of " << want.consumed
         << (want.ends_input ? ", ended" : "");
}

// Every byte value beside every other, at every place of a word: 80h and above, 8Dh and 9Ah
// (a carriage return and a Ctrl-Z with the high bit set) among them.
TEST(I386Scan, EveryPairOfByteValuesAtEveryPlaceOfAWord) {
  std::string pairs;
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      if (first == 0x1A || second == 0x1A) continue;
      pairs += static_cast<char>(first);
      pairs += static_cast<char>(second);
    }
  }
  for (std::size_t at = 0; at < 4; ++at) {
    const std::string bytes = std::string(at, 'a') + pairs;
    EXPECT_TRUE(counts_as_the_model(bytes, at));
    EXPECT_TRUE(counts_as_the_model(bytes + "\x1A" + pairs));
  }
}

// A Ctrl-Z between two bytes of every value, at every place of two words.
TEST(I386Scan, ACtrlZBesideEveryByteValue) {
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    for (std::size_t at = 0; at < 8; ++at) {
      EXPECT_TRUE(counts_as_the_model(std::string(at, 'a') + byte + '\x1A' + byte + "\r\r\r\r\r\r"))
          << "value " << value << ", at " << at;
    }
  }
}

// Every length up to three spans and more, of every byte value but Ctrl-Z, with carriage
// returns added or none, ended by a Ctrl-Z or not.
TEST(I386Scan, EveryLengthUpToAFewSpans) {
  for (std::size_t size = 0; size <= 3 * span + 9; ++size) {
    for (std::size_t every : {0, 1, 3}) {
      std::string bytes;
      for (std::size_t i = 0; i < size; ++i)
        bytes += every != 0 && i % every == 0 ? '\r' : i * 7 % 256 == 0x1A ? 'z' : char(i * 7);
      for (std::size_t shift = 0; shift < 4; ++shift)
        EXPECT_TRUE(counts_as_the_model(bytes, shift)) << "a return every " << every;
      if (size > 0) {
        EXPECT_TRUE(counts_as_the_model(bytes.substr(0, size - 1) + '\x1A'));
      }
    }
    if (HasFailure()) return;
  }
}

}  // namespace
