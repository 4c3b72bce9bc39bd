// Patch libraries that the end-to-end tests run the program on, with the dots each shows.
#pragma once

#include "expected_output.h"

#include <string>
#include <vector>

namespace fixtures {

// Pairs the bytes of a library with the dots a run on it must show: one for each full 101
// characters, where carriage returns do not count and Ctrl-Z ends the text. The rows sit on both
// sides of each limit, such as 100 and 101 characters.
struct Library {
  const char *name;
  std::string bytes;
  std::size_t dots;
};

inline std::vector<Library> libraries() {
  using expected::times;
  // The NUL row gives its length, 3, since a string made from the bare literal would end at the
  // NUL. In the last row "patch\r\n" counts as 6 characters, so 120000 / 101 gives 1188 dots.
  return {
      {"empty", "", 0},
      {"1", "a", 0},
      {"100", std::string(100, 'a'), 0},
      {"101", std::string(101, 'a'), 1},
      {"102", std::string(102, 'a'), 1},
      {"201", std::string(201, 'a'), 1},
      {"202", std::string(202, 'a'), 2},
      {"303", std::string(303, 'a'), 3},
      {"101 CR LF lines", times("a\r\n", 101), 2},
      {"returns alone dropped", times("\r", 500) + std::string(101, 'b'), 1},
      {"256 returns behind the first character", "a" + times("\r", 256) + times("b", 100), 1},
      {"65536 returns behind the first character", "a" + times("\r", 65536) + times("b", 100), 1},
      {"only Ctrl-Z", "\x1A", 0},
      {"Ctrl-Z hides the rest", std::string(101, 'a') + "\x1A" + std::string(500, 'a'), 1},
      {"NUL and high bytes", times(std::string("\0\x80\xff", 3), 101), 3},
      {"blanks and line feeds", times(" \n", 101), 2},
      {"many blocks", times("patch\r\n", 20000), 20000 * 6 / 101},
  };
}

}  // namespace fixtures
