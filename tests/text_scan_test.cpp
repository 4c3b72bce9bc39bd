// Every form of the library scan against a plain model of the text rules: carriage returns
// and Ctrl-Z at every place of a vector and of a span, blocks of every short length, and runs
// of carriage returns longer than any narrow counter holds.

#include "scan_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using scan_forms::Form;
using scan_forms::model;

constexpr std::size_t cache_line = 64;

// The widest vector and the longest span of the forms this processor runs, so that each test
// takes every form through each of its loops.
std::size_t widest(std::size_t Form::*size) {
  std::size_t most = 0;
  for (const Form &form : scan_forms::all()) most = std::max(most, form.*size);
  return most;
}
const std::size_t widest_vector = widest(&Form::vector);
const std::size_t longest_span = widest(&Form::span);

// Text with a carriage return every `every` bytes (none for 0), and no Ctrl-Z.
std::string text(std::size_t size, std::size_t every = 0) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i)
    bytes += every != 0 && i % every == every - 1 ? '\r' : static_cast<char>('a' + i % 26);
  return bytes;
}

// Runs `form` on `bytes` placed `shift` bytes into a buffer that ends with them, so that its
// loads meet every alignment and AddressSanitizer sees a read past the end, and compares what
// it counts with the model.
void expect_model(const Form &form, const std::string &bytes, const std::string &context,
                  std::size_t shift = 0) {
  std::vector<std::uint8_t> buffer(shift, 'p');
  buffer.insert(buffer.end(), bytes.begin(), bytes.end());
  const runtime::Tally got = form.tally(buffer.data() + shift, bytes.size());
  const runtime::Tally want = model(bytes);
  EXPECT_TRUE(scan_forms::same(got, want))
      << form.name << ", " << context << ": " << got.characters << " characters of " << got.consumed
      << " bytes" << (got.ends_input ? ", ended" : "") << "; the model says " << want.characters
      << " of " << want.consumed << (want.ends_input ? ", ended" : "");
}

TEST(TextScan, EachRuleAtEveryPlaceOfAVectorAndASpan) {
  // A span and some vectors past it, so that every form meets each byte in its span loop,
  // its vector loop and its byte loop.
  const std::size_t size = longest_span + 2 * widest_vector + 7;
  const std::string plain = text(size), returns = text(size, 3);
  for (const Form &form : scan_forms::all()) {
    for (std::size_t at = 0; at < size; ++at) {
      std::string one_return = plain, stop = returns;
      one_return[at] = '\r';
      stop[at] = '\x1A';
      expect_model(form, one_return, "a carriage return at " + std::to_string(at));
      expect_model(form, stop, "a Ctrl-Z among returns at " + std::to_string(at));
      if (HasFailure()) return;
    }
  }
}

TEST(TextScan, BlocksOfEveryLengthUpToAFewVectors) {
  for (const Form &form : scan_forms::all()) {
    for (std::size_t size = 0; size <= 8 * widest_vector + 1; ++size) {
      for (std::size_t every : {0, 1, 2, 5}) {
        const std::string bytes = text(size, every);
        const std::string context = std::to_string(size) + " bytes, a return every " +
                                    std::to_string(every) + ", shifted by ";
        for (std::size_t shift = 0; shift < cache_line; ++shift)
          expect_model(form, bytes, context + std::to_string(shift), shift);
        if (size > 0) {
          expect_model(form, bytes.substr(0, size - 1) + '\x1A', context + "0, a Ctrl-Z last");
        }
      }
      if (HasFailure()) return;
    }
  }
}

// The library stream hands the scan blocks that start anywhere in its buffer: one byte in
// after a first character read alone, and wherever the previous scan stopped.
TEST(TextScan, BlocksOfSeveralSpansAtEveryStartWithinACacheLine) {
  const std::size_t size = 2 * longest_span + 2 * widest_vector + 7;
  std::string stop_in_second_span = text(size, 3);
  stop_in_second_span[longest_span + 100] = '\x1A';
  const std::pair<const char *, std::string> blocks[] = {
      {"returns throughout", text(size, 3)}, {"a Ctrl-Z in the second span", stop_in_second_span}};
  for (const Form &form : scan_forms::all()) {
    for (std::size_t shift = 0; shift < cache_line; ++shift) {
      for (const auto &[name, bytes] : blocks)
        expect_model(form, bytes, std::string(name) + ", shifted by " + std::to_string(shift),
                     shift);
    }
    if (HasFailure()) return;
  }
}

TEST(TextScan, RunsOfReturnsLongerThanANarrowCounterHolds) {
  for (const Form &form : scan_forms::all()) {
    for (std::size_t run : {255, 256, 257, 65535, 65536, 65537}) {
      // From the start of the block, as after a first character read alone, and from every
      // place of a vector.
      for (std::size_t at = 0; at <= 2 * widest_vector; ++at) {
        const std::string bytes = text(at) + std::string(run, '\r') + text(widest_vector + 3);
        expect_model(form, bytes, std::to_string(run) + " returns at " + std::to_string(at));
        expect_model(form, bytes + '\x1A', std::to_string(run) + " returns, then a Ctrl-Z");
      }
      if (HasFailure()) return;
    }
  }
}

}  // namespace
