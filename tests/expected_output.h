// What the program writes, built up from its fixed texts.
#pragma once

#include "build_texts.h"

#include <string>

namespace expected {

// Tests compare output with these texts exactly: a complete run is the banner, the loading line
// and the closing report joined in that order, and a run that fails early is matched with the
// leading pieces alone.
const std::string banner = "Program Started.\n"
                           "Maravox (TM) Emulator for the Tonelark (TM)\n"
                           "Version 0.9B " MARAVOX_MAKER_NOTICE "\n"
                           "\n"
                           "I in no way accept any responsibility for the functionality of this "
                           "program,\n"
                           "nor any problems it may cause.\n";

// The first newline ends the line of dots, which loading() leaves open; the second makes a blank
// line.
const std::string closing = "\n"
                            "\nError on Interupt Tonelark (TM) not found!\n"
                            "Program ended.\n"
                            "Questions, Comments?  Please contact me at " MARAVOX_CONTACT ".\n";

inline std::string loading(std::size_t dots) {
  return "\nPlease Wait...Loading patches." + std::string(dots, '.');
}

inline std::string complete_run(std::size_t dots) { return banner + loading(dots) + closing; }

// `text` with DOS line ends.
inline std::string dos_lines(const std::string &text) {
  std::string lines;
  // Text must come in with bare newlines: "a\n" becomes "a\r\n", but "a\r\n" would become
  // "a\r\r\n".
  for (char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return lines;
}

// A count of 0 gives an empty string.
inline std::string times(const std::string &piece, std::size_t count) {
  std::string all;
  for (std::size_t i = 0; i < count; ++i) all += piece;
  return all;
}

}  // namespace expected
