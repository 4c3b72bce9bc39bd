// How the Linux program's output goes out, seen with strace: into a regular file gathered into
// writes of 64 KiB, which a file takes several times faster than writes of a few KiB; onto a
// device that refuses every write, tried to the end and reported once after it.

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

struct Write {
  int fd;
  std::string bytes;
  std::string result;  // as strace shows it: a count, or -1 and the error
};

// The writes in a trace by strace -xx.
std::vector<Write> writes(const std::string &trace) {
  std::vector<Write> found;
  const std::regex write_call(R"re(^write\((\d+), "((?:\\x[0-9a-f]{2})*)", \d+\) += (.*)$)re");
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch call;
    if (!std::regex_search(line, call, write_call)) continue;
    std::string bytes;
    const std::string hex = call[2];
    for (std::size_t at = 0; at + 4 <= hex.size(); at += 4)
      bytes += static_cast<char>(std::stoi(hex.substr(at + 2, 2), nullptr, 16));
    found.push_back({std::stoi(call[1]), bytes, call[3]});
  }
  return found;
}

TEST(OutputWrites, OnADeviceThatRefusesEveryWriteTheRunGoesOnAndTheLossIsReportedOnceAtTheEnd) {
  Folder folder;
  folder.put("patchlib.dat", std::string(101 * 3, 'a'));
  const std::string trace = folder.path() + "/trace";
  const program::Outcome outcome =
      program::run(STRACE_PROGRAM, folder, program::Output::full_device,
                   {"-qq", "-xx", "-s", "100000", "-e", "trace=write", "-e", "signal=none", "-o",
                    trace, MARAVOX_PROGRAM});
  EXPECT_EQ(outcome.status, 1);
  const std::vector<Write> all = writes(program::read_file(trace));
  ASSERT_FALSE(all.empty());
  std::string tried;
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    EXPECT_EQ(all[i].fd, 1) << i;
    EXPECT_EQ(all[i].result.rfind("-1 ENOSPC", 0), 0u) << all[i].result;
    tried += all[i].bytes;
  }
  EXPECT_EQ(tried, expected::complete_run(3));
  const std::string report = "Output could not be written: No space left on device\n";
  EXPECT_EQ(all.back().fd, 2);
  EXPECT_EQ(all.back().bytes, report);
  EXPECT_EQ(outcome.err, report);
}

}  // namespace
