// Helpers for the package checks: shell commands, listings and files of DOS text.
#pragma once

#include <set>
#include <string>

namespace shell {

struct Result {
  std::string out;  // standard output; standard error goes to the test's log
  int status;
};

// Runs `command` with /bin/sh.
Result run(const std::string &command);

// The lines of `text`, as a set.
std::set<std::string> lines(const std::string &text);

// Why `text` is not plain ASCII with CR LF line ends and lines of at most 79 characters, or
// an empty string when it is.
std::string dos_text_fault(const std::string &text);

}  // namespace shell
