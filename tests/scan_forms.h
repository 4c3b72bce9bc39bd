// The forms of the library scan that this build holds, for the tests that run each of them
// against the model of the text rules. The build picks the list for its machine.
#pragma once

#include "text_model.h"
#include "text_rules.h"
#include "text_scan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scan_forms {

struct Form {
  std::string name;
  runtime::Tally (*tally)(const std::uint8_t *bytes, std::size_t size);
  std::size_t vector;  // bytes compared at once
  std::size_t span;    // bytes counted before the counters are summed
};

// Every form this build holds that this processor runs, the portable one first, and last the
// scan itself, as the library stream calls it, on each source of its bytes.
std::vector<Form> all();

inline runtime::Tally scan_of_buffer(const std::uint8_t *bytes, std::size_t size) {
  return runtime::scan_text(bytes, size, runtime::Source::buffer);
}

inline runtime::Tally scan_of_view(const std::uint8_t *bytes, std::size_t size) {
  return runtime::scan_text(bytes, size, runtime::Source::view);
}

// What the model says a scan of `bytes` counts.
inline runtime::Tally model(const std::string &bytes) {
  const text_model::Reading reading = text_model::read_text(bytes);
  return runtime::Tally{reading.characters, reading.bytes_read, reading.ended_by_ctrl_z};
}

inline runtime::Tally run(const Form &form, const std::string &bytes) {
  return form.tally(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
}

inline bool same(const runtime::Tally &a, const runtime::Tally &b) {
  return a.characters == b.characters && a.consumed == b.consumed && a.ends_input == b.ends_input;
}

}  // namespace scan_forms
