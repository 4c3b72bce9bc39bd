#include "counted_calls.h"

#include "system_calls.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

long cache_questions = 0, cache_answers_short = 0, hole_lookups = 0;

extern "C" long __real_syscall(long number, ...);
extern "C" long __wrap_syscall(long number, ...) {
  if (number != system_calls::cachestat) {
    std::fprintf(stderr, "system call %ld made through syscall(), which only counts cachestat\n",
                 number);
    std::abort();
  }
  ++cache_questions;
  va_list given;
  va_start(given, number);
  const int fd = va_arg(given, int);
  void *range = va_arg(given, void *), *state = va_arg(given, void *);
  const int flags = va_arg(given, int);
  va_end(given);
  const long answer = __real_syscall(number, fd, range, state, flags);
  const auto *asked = static_cast<const std::uint64_t *>(range);   // offset, length
  const auto *cached = static_cast<const std::uint64_t *>(state);  // pages first
  struct stat status;
  if (answer == 0 && fstat(fd, &status) == 0) {
    const std::uint64_t size = std::uint64_t(status.st_size), from = std::min(asked[0], size);
    const std::uint64_t length = asked[1] == 0 ? size - from : std::min(asked[1], size - from);
    cache_answers_short += cached[0] * std::uint64_t(getpagesize()) < length;
  }
  return answer;
}

// Both names: with 64-bit offsets a 32-bit build's calls go to lseek64, a 64-bit build's to
// lseek, whose offset is a long where offsets are not made 64-bit.
extern "C" long __real_lseek(int fd, long offset, int whence);
extern "C" long __wrap_lseek(int fd, long offset, int whence) {
  hole_lookups += whence == SEEK_HOLE || whence == SEEK_DATA;
  return __real_lseek(fd, offset, whence);
}
extern "C" off64_t __real_lseek64(int fd, off64_t offset, int whence);
extern "C" off64_t __wrap_lseek64(int fd, off64_t offset, int whence) {
  hole_lookups += whence == SEEK_HOLE || whence == SEEK_DATA;
  return __real_lseek64(fd, offset, whence);
}
