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
#include <functional>
#include <string>
#include <string_view>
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

// Reads `library` through as the program does, its first character alone and then what the
// stream has at hand, with every seek failing once the first character is read, after
// `meanwhile` has run. The characters delivered; the reads must have failed with the seek's
// error, and a seek have been refused.
std::size_t read_through_failing_seeks(const Library &library,
                                       const std::function<void()> &meanwhile) {
  runtime::TextFile *file = runtime::open_text(library.path().c_str());
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return 0;
  signed char last = 0;
  std::size_t characters = runtime::scan_char(file, &last) == 1 ? 1 : 0;
  meanwhile();
  failing = true;
  refused_at = -1;
  for (runtime::Scan scan{0, false}; !scan.reached_end;) {
    scan = runtime::scan_available(file, &last);
    characters += scan.characters;
  }
  failing = false;
  EXPECT_TRUE(runtime::read_failed(file));
  EXPECT_EQ(os::last_error(), os::Error{ESPIPE});
  EXPECT_GT(refused_at, 0) << "no seek";
  runtime::close(file);
  return characters;
}

const std::string text = dos_text(8 * mib + 3);

// The views stop at the end, or before it where they do not pay: the characters before that
// position count, and nothing more.
TEST(PosixSeekFailure, TheReadsOfAFileWhoseViewsStoppedWhereTheyCannotGoOnFail) {
  const Library library(text);
  const std::size_t characters = read_through_failing_seeks(library, [] {});
  ASSERT_GT(refused_at, 0);
  EXPECT_EQ(characters, text_model::characters_in(std::string_view(text).substr(
                            0, static_cast<std::size_t>(refused_at))));
}

// Cut short under its first view after its first character was read, the file's views stop
// at that character: nothing else of the view counts.
TEST(PosixSeekFailure, TheReadsOfAFileCutShortUnderItsViewFailWhereTheyCannotGoOn) {
  const Library library(text);
  const std::size_t characters =
      read_through_failing_seeks(library, [&] { library.cut_to(mib + 12345); });
  EXPECT_EQ(refused_at, 1);
  EXPECT_EQ(characters, 1u);
}

}  // namespace
