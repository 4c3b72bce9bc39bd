// The runtime on the real POSIX back end, where a failure cannot be staged around the whole
// program: no file descriptor left for the library.

#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Leaves every descriptor from the lowest free one up out of bounds, then opens `library`.
[[noreturn]] void open_with_no_descriptor_free(const std::string &library) {
  const int lowest_free = dup(0);
  close(lowest_free);
  const rlimit limit{static_cast<rlim_t>(lowest_free), static_cast<rlim_t>(lowest_free)};
  setrlimit(RLIMIT_NOFILE, &limit);
  if (runtime::open_text(library.c_str()) != nullptr) _exit(2);
  runtime::report_error("Patch Library could not be opened");
  runtime::exit(1);
}

TEST(PosixOpen, ReportsTooManyOpenFilesWhenNoDescriptorIsFree) {
  const std::string library = testing::TempDir() + "/maravox-open-test.dat";
  close(open(library.c_str(), O_WRONLY | O_CREAT, 0644));
  EXPECT_EXIT(open_with_no_descriptor_free(library), testing::ExitedWithCode(1),
              "^Patch Library could not be opened: Too many open files\n$");
  unlink(library.c_str());
}

}  // namespace
