// How the Linux program's output goes out into a regular file, seen with strace: gathered into
// writes of 64 KiB, which a file takes several times faster than writes of a few KiB.

#include "expected_output.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using program::Folder;

// The sizes of the writes to standard output in a trace by strace.
std::vector<std::size_t> writes_to_standard_output(const std::string &trace) {
  std::vector<std::size_t> sizes;
  const std::regex write_call(R"(^write\(1, .*\) = (\d+)$)");
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch call;
    if (std::regex_search(line, call, write_call)) sizes.push_back(std::stoul(call[1]));
  }
  return sizes;
}

TEST(OutputWrites, IntoAFileALargeOutputGoesOutIn64KiBWrites) {
  constexpr std::size_t gathered = 64 * 1024;
  Folder folder;
  // Sparse: NULs, each a character.
  const std::size_t dots = 3 * gathered + 1000;
  std::filesystem::resize_file(folder.put("patchlib.dat", ""), dots * 101);
  const std::string trace = folder.path() + "/trace";
  const program::Outcome outcome =
      program::run(STRACE_PROGRAM, folder, program::Output::file,
                   {"-qq", "-e", "trace=write", "-e", "signal=none", "-o", trace, MARAVOX_PROGRAM});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::size_t size = expected::complete_run(dots).size();
  ASSERT_EQ(outcome.out.size(), size);

  std::vector<std::size_t> expected(size / gathered, gathered);
  expected.push_back(size % gathered);
  EXPECT_EQ(writes_to_standard_output(program::read_file(trace)), expected);
}

}  // namespace
