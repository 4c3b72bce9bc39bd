// The forms of the library scan that this build holds, for the tests that run each of them
// against a plain model of the text rules. The build picks the list for its machine.
#pragma once

#include "text_rules.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scan_forms {

struct Form {
  const char *name;
  runtime::Tally (*tally)(const std::uint8_t *bytes, std::size_t size);
};

// Every form this build holds that this processor runs, the portable one first, and last the
// scan itself, as the library stream calls it.
std::vector<Form> all();

// What `bytes` deliver under the text rules, one byte at a time.
inline runtime::Tally model(const std::string &bytes) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1A') return runtime::Tally{characters, i + 1, true};
    if (bytes[i] != '\r') ++characters;
  }
  return runtime::Tally{characters, bytes.size(), false};
}

inline runtime::Tally run(const Form &form, const std::string &bytes) {
  return form.tally(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
}

inline bool same(const runtime::Tally &a, const runtime::Tally &b) {
  return a.characters == b.characters && a.consumed == b.consumed && a.ends_input == b.ends_input;
}

}  // namespace scan_forms
