#include "shell.h"

#include <cstdio>
#include <sstream>
#include <sys/wait.h>

namespace shell {

Result run(const std::string &command) {
  Result result{"", -1};
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char block[4096];
  for (size_t got; (got = fread(block, 1, sizeof block, pipe)) > 0;) result.out.append(block, got);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::set<std::string> lines(const std::string &text) {
  std::set<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.insert(line);
  return all;
}

Unpacked::Unpacked(const std::string &tarball, const std::string &root) : root_(root) {
  ok_ = run("rm -rf '" + root_ + "' && mkdir -p '" + root_ + "' && tar -xzf '" + tarball +
            "' -C '" + root_ + "'")
            .status == 0;
}

Unpacked::~Unpacked() { run("rm -rf '" + root_ + "'"); }

std::string dos_text_fault(const std::string &text) {
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
    return "does not end with CR LF";
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::string where = "line " + std::to_string(line) + ": ";
    if (c == '\r') {
      if (i + 1 == text.size() || text[i + 1] != '\n') return where + "CR without LF";
    } else if (c == '\n') {
      if (i == 0 || text[i - 1] != '\r') return where + "LF without CR";
      ++line;
      column = 0;
    } else if (c < 0x20 || c > 0x7e) {
      return where + "byte " + std::to_string(c) + " is not printable ASCII";
    } else if (++column > 79) {
      return where + "longer than 79 characters";
    }
  }
  return "";
}

}  // namespace shell
