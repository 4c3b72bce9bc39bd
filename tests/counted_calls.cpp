/*
 * Each counted call lands in its __wrap_ function, which counts what is of interest, lets the
 * scripted account answer where it can, and otherwise goes on to the C library through the
 * matching __real_ name. The pread wrappers only count and never consult the script, while
 * getrusage asks the system first and then replaces the fault counts. The counters are plain
 * globals that only grow here, so a count for one stretch of code is a difference between two
 * readings.
 */
#include "counted_calls.h"

#include "scripted_account.h"
#include "system_calls.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

long cache_questions = 0, cache_answers_short = 0, hole_lookups = 0, look_ahead_reads = 0;

extern "C" long __real_syscall(long number, ...);
extern "C" long __wrap_syscall(long number, ...) {
  if (number != system_calls::cachestat) {
    std::fprintf(stderr, "system call %ld made through syscall(), which only counts cachestat\n",
                 number);
    // Going on would read the arguments below as cachestat's four, whatever the caller had passed.
    std::abort();
  }
  ++cache_questions;
  va_list given;
  va_start(given, number);
  const int fd = va_arg(given, int);
  // The two pointers are taken in the order they are declared, so range must stay before state.
  void *range = va_arg(given, void *), *state = va_arg(given, void *);
  const int flags = va_arg(given, int);
  va_end(given);
  const auto *asked = static_cast<const std::uint64_t *>(range);  // offset, length
  auto *cached = static_cast<std::uint64_t *>(state);             // pages first
  long answer;
  if (!scripted::cachestat(fd, asked[0], asked[1], cached[0], answer))
    answer = __real_syscall(number, fd, range, state, flags);
  struct stat status;
  // A failed call skips fstat, which could overwrite the errno that the caller is about to read.
  if (answer == 0 && fstat(fd, &status) == 0) {
    // Clamping the offset to the size keeps the unsigned subtraction below from wrapping. With
    // 4096-byte pages, a 10000-byte file asked from 4096 with length 0 leaves 5904 bytes: one
    // cached page counts as short, two do not.
    const std::uint64_t size = std::uint64_t(status.st_size), from = std::min(asked[0], size);
    const std::uint64_t length = asked[1] == 0 ? size - from : std::min(asked[1], size - from);
    cache_answers_short += cached[0] * std::uint64_t(getpagesize()) < length;
  }
  return answer;
}

// Both names of each call that takes an offset: with 64-bit offsets a 32-bit build's calls go
// to lseek64 and pread64, a 64-bit build's to either, as the C library's headers choose.
template <typename Offset> Offset sought(int fd, Offset offset, int whence, bool &answered) {
  hole_lookups += whence == SEEK_HOLE || whence == SEEK_DATA;
  off_t result = 0;
  answered = scripted::lseek(fd, off_t(offset), whence, result);
  // Without a scripted answer this is a meaningless 0, so callers must look at answered first.
  return Offset(result);
}
extern "C" long __real_lseek(int fd, long offset, int whence);
extern "C" long __wrap_lseek(int fd, long offset, int whence) {
  bool answered;
  const long result = sought(fd, offset, whence, answered);
  return answered ? result : __real_lseek(fd, offset, whence);
}
extern "C" off64_t __real_lseek64(int fd, off64_t offset, int whence);
extern "C" off64_t __wrap_lseek64(int fd, off64_t offset, int whence) {
  bool answered;
  const off64_t result = sought(fd, offset, whence, answered);
  return answered ? result : __real_lseek64(fd, offset, whence);
}

extern "C" ssize_t __real_pread(int fd, void *bytes, size_t size, long offset);
extern "C" ssize_t __wrap_pread(int fd, void *bytes, size_t size, long offset) {
  look_ahead_reads += size == 1;
  return __real_pread(fd, bytes, size, offset);
}
extern "C" ssize_t __real_pread64(int fd, void *bytes, size_t size, off64_t offset);
extern "C" ssize_t __wrap_pread64(int fd, void *bytes, size_t size, off64_t offset) {
  look_ahead_reads += size == 1;
  return __real_pread64(fd, bytes, size, offset);
}

extern "C" int __real_mincore(void *address, size_t length, unsigned char *held);
extern "C" int __wrap_mincore(void *address, size_t length, unsigned char *held) {
  int result;
  // The result is read only when the script reports that it answered.
  return scripted::mincore(address, length, held, result) ? result
                                                          : __real_mincore(address, length, held);
}

// The page faults, as the account counts them while one is open.
extern "C" int __real_getrusage(int who, struct rusage *usage);
extern "C" int __wrap_getrusage(int who, struct rusage *usage) {
  const int result = __real_getrusage(who, usage);
  long faults;
  // Faults of child processes stay as the system gave them.
  if (result == 0 && who != RUSAGE_CHILDREN && scripted::page_faults(faults)) {
    usage->ru_minflt = faults;
    // With the major faults at zero, the sum of both fields is the scripted count.
    usage->ru_majflt = 0;
  }
  return result;
}
