// The library stream on the POSIX back end where the read position cannot be moved to where
// the views stopped: its reads fail with that error, rather than go on from wherever the
// position was left. Every lseek(SEEK_SET) of the test program fails while `failing` is set
// (-Wl,--wrap: lseek64 with 64-bit offsets on a 32-bit build), and the first it refused is
// noted: where the views stopped, which the page cache's state decides.

#include "library_file.h"
#include "runtime/os.h"
#include "runtime/runtime.h"
#include "text_model.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool failing = false;
off64_t refused_at = -1;

bool refused(off64_t offset, int whence) {
  if (!failing || whence != SEEK_SET) return false;
  if (refused_at < 0) refused_at = offset;
  errno = ESPIPE;
  return true;
}

}  // namespace

extern "C" long __real_lseek(int fd, long offset, int whence);
extern "C" long __wrap_lseek(int fd, long offset, int whence) {
  return refused(offset, whence) ? -1 : __real_lseek(fd, offset, whence);
}
extern "C" off64_t __real_lseek64(int fd, off64_t offset, int whence);
extern "C" off64_t __wrap_lseek64(int fd, off64_t offset, int whence) {
  return refused(offset, whence) ? -1 : __real_lseek64(fd, offset, whence);
}

namespace {

// A file whose views stop where its read position cannot be moved: the characters before
// that position count, and nothing more; the reads fail with the seek's error. The views stop
// at the end, or before it where they do not pay; or, where the file is cut short under the
// first view after its first character was read, at that character, as nothing else of the
// view counts.
TEST(PosixSeekFailure, TheReadsOfAFileWhoseViewsStoppedWhereTheyCannotGoOnFail) {
  const std::string text = dos_text(8 * mib + 3);
  struct Case {
    const char *name;
    std::size_t cut_to;  // 0: not cut
    off64_t stopped_at;  // -1: anywhere
  };
  const Case cases[] = {
      {"the views run out", 0, -1},
      {"the file is cut short under the first view", mib + 12345, 1},
  };
  for (const Case &c : cases) {
    const Library library(text);
    runtime::TextFile *file = runtime::open_text(library.path().c_str());
    ASSERT_NE(file, nullptr);
    signed char last = 0;
    std::size_t characters = runtime::scan_char(file, &last) == 1 ? 1 : 0;
    if (c.cut_to > 0) library.cut_to(c.cut_to);
    failing = true;
    refused_at = -1;
    for (runtime::Scan scan{0, false}; !scan.reached_end;) {
      scan = runtime::scan_available(file, &last);
      characters += scan.characters;
    }
    failing = false;
    EXPECT_TRUE(runtime::read_failed(file)) << c.name;
    EXPECT_EQ(os::last_error(), os::Error{ESPIPE}) << c.name;
    ASSERT_GT(refused_at, 0) << c.name << ": no seek";
    if (c.stopped_at >= 0) {
      EXPECT_EQ(refused_at, c.stopped_at) << c.name;
    }
    const std::size_t delivered = static_cast<std::size_t>(refused_at);
    EXPECT_EQ(characters, text_model::characters_in(std::string_view(text).substr(0, delivered)))
        << c.name;
    runtime::close(file);
  }
}

}  // namespace
