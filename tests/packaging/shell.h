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

// A tarball unpacked into the folder `root`, made afresh for it and removed with it.
class Unpacked {
public:
  Unpacked(const std::string &tarball, const std::string &root);
  ~Unpacked();
  Unpacked(const Unpacked &) = delete;
  Unpacked &operator=(const Unpacked &) = delete;
  bool ok() const { return ok_; }
  const std::string &root() const { return root_; }

private:
  std::string root_;
  bool ok_;
};

// Why `text` is not plain ASCII with CR LF line ends and lines of at most 79 characters, or
// an empty string when it is.
std::string dos_text_fault(const std::string &text);

}  // namespace shell
