// The DOS text rules for input as a user states them, for every test that holds the program or
// its runtime to them: every CR byte is dropped, the first Ctrl-Z ends the input, and every
// other byte is one character. Written apart from the runtime's own rules, which are what the
// tests test.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text_model {

// What reading `bytes` as a text stream comes to.
struct Reading {
  std::size_t characters;  // characters delivered
  std::size_t bytes_read;  // bytes taken, the Ctrl-Z that ends the input included
  bool ended_by_ctrl_z;
};

// Reads `bytes` under the rules and hands each character delivered to `deliver`, in turn.
template <typename Deliver> Reading read_text(std::string_view bytes, Deliver deliver) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1A') return Reading{characters, i + 1, true};
    if (bytes[i] == '\r') continue;
    deliver(bytes[i]);
    ++characters;
  }
  return Reading{characters, bytes.size(), false};
}

inline Reading read_text(std::string_view bytes) {
  return read_text(bytes, [](char) {});
}

// The characters that `bytes` deliver.
inline std::string delivered(std::string_view bytes) {
  std::string characters;
  read_text(bytes, [&](char c) { characters += c; });
  return characters;
}

inline std::size_t characters_in(std::string_view bytes) { return read_text(bytes).characters; }

}  // namespace text_model
