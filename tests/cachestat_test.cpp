// The number that the runtime asks cachestat(2) by (src/runtime/posix/system_calls.h), held to
// two others: at compile time, on every processor that the unit tests are built for, to the
// number the system's headers give pidfd_send_signal, the first of the calls that every
// processor numbers alike from its own first number (cachestat comes 27 after it); and where
// the kernel itself answers, not qemu-user (which answers ENOSYS), to what it says of a file
// whose pages are all in memory.

#include "system_calls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

static_assert(system_calls::cachestat == __NR_pidfd_send_signal + (451 - 424),
              "cachestat's number is not the one that follows from pidfd_send_signal's");

struct Range {
  std::uint64_t offset, length;  // a length of 0: to the file's end
};

struct State {
  std::uint64_t cached, dirty, writeback, evicted, recently_evicted;  // pages
};

TEST(Cachestat, CountsEveryPageOfAFileHeldInMemory) {
  // A memory file: its pages are the page cache's, and none can be dropped meanwhile.
  const int fd = memfd_create("cachestat_test", 0);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  const long page = sysconf(_SC_PAGESIZE);
  const long pages = 16;
  const std::string bytes(static_cast<std::size_t>(page * pages), 'x');
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));

  Range whole{0, 0}, half{0, static_cast<std::uint64_t>(page * pages / 2)};
  State state{};
  const long answer = syscall(system_calls::cachestat, fd, &whole, &state, 0);
#ifdef MARAVOX_UNDER_QEMU
  if (answer == -1 && errno == ENOSYS) {
    close(fd);
    GTEST_SKIP() << "qemu-user answers ENOSYS to cachestat";
  }
#endif
  ASSERT_EQ(answer, 0) << std::strerror(errno);
  EXPECT_EQ(state.cached, static_cast<std::uint64_t>(pages));
  EXPECT_EQ(state.evicted, 0u);
  ASSERT_EQ(syscall(system_calls::cachestat, fd, &half, &state, 0), 0) << std::strerror(errno);
  EXPECT_EQ(state.cached, static_cast<std::uint64_t>(pages / 2));
  // The call's own refusals: flags it has none of, and a descriptor that is not open.
  errno = 0;
  EXPECT_EQ(syscall(system_calls::cachestat, fd, &whole, &state, 1), -1);
  EXPECT_EQ(errno, EINVAL);
  close(fd);
  errno = 0;
  EXPECT_EQ(syscall(system_calls::cachestat, fd, &whole, &state, 0), -1);
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
