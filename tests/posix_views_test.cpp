// The library stream on the POSIX back end's mapped views: what it lends, and a file that is
// cut short or grows while a view of it is lent.

#include "runtime/os.h"
#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t mib = std::size_t{1} << 20;

// `size` bytes of DOS text: lines of letters with CR LF ends.
std::string dos_text(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; text.size() < size; ++i)
    text += i % 60 == 59 ? std::string("\r\n") : std::string(1, static_cast<char>('a' + i % 26));
  text.resize(size);
  return text;
}

// The characters `bytes` deliver: every byte but the carriage returns, up to a Ctrl-Z.
std::size_t characters_in(const std::string &bytes) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i) count += bytes[i] != '\r';
  return count;
}

// A library file of the test's own.
class Library {
public:
  explicit Library(const std::string &bytes) {
    std::string name = testing::TempDir() + "/maravox-views-XXXXXX";
    close(mkstemp(name.data()));
    path_ = name;
    write(bytes, O_TRUNC);
  }
  ~Library() { unlink(path_.c_str()); }
  const std::string &path() const { return path_; }
  void cut_to(std::size_t size) const { ASSERT_EQ(truncate(path_.c_str(), off_t(size)), 0); }
  void append(const std::string &bytes) const { write(bytes, O_APPEND); }

private:
  void write(const std::string &bytes, int mode) const {
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | mode, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
  }
  std::string path_;
};

struct Reading {
  std::size_t characters = 0;
  bool failed = false;
};

// Reads the library through, its first character alone and then what the stream has at hand,
// as the program does. `meanwhile` runs once: before the first character when `at` is -1,
// after it when 0, or after that many scans of what was at hand.
Reading read_through(const Library &library, int at, const std::function<void()> &meanwhile) {
  runtime::TextFile *file = runtime::open_text(library.path().c_str());
  EXPECT_NE(file, nullptr);
  Reading got;
  if (at < 0) meanwhile();
  signed char c = 0;
  if (runtime::scan_char(file, &c) == 1) ++got.characters;
  for (int scans = 0;; ++scans) {
    if (scans == at) meanwhile();
    const runtime::Scan scan = runtime::scan_available(file, &c);
    got.characters += scan.characters;
    if (scan.reached_end) break;
  }
  got.failed = runtime::read_failed(file);
  runtime::close(file);
  return got;
}

TEST(PosixViews, AFileCutShortUnderItsViewEndsWhereItNowEnds) {
  const std::string text = dos_text(8 * mib + 3);  // two full views and a short one
  std::string stopped = text;
  stopped[8 * mib + 1] = '\x1A';
  struct Case {
    const char *name;
    const std::string &library;
    int at;
    std::size_t cut_to;
    std::size_t delivered;  // bytes whose characters are delivered
  };
  const Case cases[] = {
      {"to nothing before the first character", text, -1, 0, 0},
      {"to nothing after the first character", text, 0, 0, 1},
      {"inside the first view", text, 0, mib + 12345, mib + 12345},
      {"inside the second view, the first taken", text, 1, 6 * mib + 7, 6 * mib + 7},
      {"inside the first view, which was taken", text, 1, mib, 4 * mib},
      // The view's last page stays, and its bytes past the new end read as zeros.
      {"inside the last page of the last view", text, 2, 8 * mib + 1, 8 * mib + 1},
      {"behind a Ctrl-Z in the last page", stopped, 2, 8 * mib + 2, 8 * mib + 2},
  };
  for (const Case &c : cases) {
    const Library library(c.library);
    const Reading got = read_through(library, c.at, [&] { library.cut_to(c.cut_to); });
    EXPECT_EQ(got.characters, characters_in(c.library.substr(0, c.delivered))) << c.name;
    EXPECT_FALSE(got.failed) << c.name;
  }
}

TEST(PosixViews, AFileThatGrowsIsReadOnToItsNewEnd) {
  const std::string text = dos_text(5 * mib), more = dos_text(mib + 5);
  const Library library(text);
  const Reading got = read_through(library, 0, [&] { library.append(more); });
  EXPECT_EQ(got.characters, characters_in(text) + characters_in(more));
  EXPECT_FALSE(got.failed);
}

// The views a file gets, their sizes in turn, and whether their bytes are the file's.
std::vector<std::size_t> views_of(const std::string &path, const std::string &bytes) {
  const os::Handle handle = os::open_for_reading(path.c_str());
  EXPECT_GE(handle, 0) << path;
  std::vector<std::size_t> sizes;
  std::size_t at = 0;
  for (os::View view = os::next_view(handle); view.size > 0; view = os::next_view(handle)) {
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(view.bytes), view.size),
              bytes.substr(at, view.size))
        << path;
    at += view.size;
    sizes.push_back(view.size);
  }
  char after = 0;
  EXPECT_EQ(os::read(handle, &after, 1), bytes.size() > at ? 1 : 0) << "reads go on past them";
  os::close(handle);
  return sizes;
}

TEST(PosixViews, LendsViewsOfLargeRegularFilesAlone) {
  const std::string large = dos_text(8 * mib + 100), small = dos_text(32 * 1024);
  const std::vector<std::size_t> none;
  {
    const Library library(large);
    EXPECT_EQ(views_of(library.path(), large), (std::vector<std::size_t>{4 * mib, 4 * mib, 100}));
  }
  {
    const Library library(small);
    EXPECT_EQ(views_of(library.path(), small), none) << "small enough to read";
  }
  EXPECT_EQ(views_of("/dev/zero", std::string(1, '\0')), none) << "a character device";
  EXPECT_EQ(views_of("/proc/self/status", "N"), none) << "a file whose size says 0";
  const std::string fifo = testing::TempDir() + "/maravox-views-" + std::to_string(getpid());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int writer = open(fifo.c_str(), O_RDWR);  // so that the open does not wait
  ASSERT_EQ(write(writer, "x", 1), 1);
  EXPECT_EQ(views_of(fifo, "x"), none) << "a FIFO";
  close(writer);
  unlink(fifo.c_str());
}

// The process's resident memory, in KiB.
long resident_kib() {
  FILE *rollup = std::fopen("/proc/self/smaps_rollup", "r");
  long kib = -1;
  char line[256];
  while (rollup != nullptr && std::fgets(line, sizeof line, rollup) != nullptr)
    if (std::sscanf(line, "Rss: %ld kB", &kib) == 1) break;
  if (rollup != nullptr) std::fclose(rollup);
  return kib;
}

// How many of the file's pages the page cache holds.
std::size_t pages_held(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat status;
  fstat(fd, &status);
  const std::size_t size = std::size_t(status.st_size), page = std::size_t(getpagesize());
  void *map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  std::vector<unsigned char> held((size + page - 1) / page);
  EXPECT_EQ(mincore(map, size, held.data()), 0);
  munmap(map, size);
  close(fd);
  std::size_t count = 0;
  for (unsigned char h : held) count += h & 1;
  return count;
}

// Read calls this process has made before this one, which is itself one.
long read_calls() {
  static const int io = open("/proc/self/io", O_RDONLY);
  char text[512];
  const ssize_t size = pread(io, text, sizeof text - 1, 0);
  if (size <= 0) return -1;
  text[size] = '\0';
  const char *field = std::strstr(text, "syscr: ");
  return field == nullptr ? -1 : std::atol(field + 7);
}

// A view is mapped further than it is lent, and when some of the file is still to come from
// the disk, what the page cache holds of that stretch is touched as the view is lent: by
// reads, so that none of it is mapped in nor can a cut fault there, and never of a page not
// yet read in, which a touch would wait for, or start reading itself.
TEST(PosixViews, LooksAheadOfAViewOnlyByReadsOfWhatTheCacheHolds) {
  const std::string text = dos_text(40 * mib);
  const std::size_t pages = text.size() / std::size_t(getpagesize());
  // Whether the kernel, or an emulator's stand-in for it, tells what the cache holds of a
  // file (cachestat, Linux 6.5); if not, a file held whole is looked ahead of too.
  const bool cache_told = syscall(451, -1, nullptr, nullptr, 0) != 0 && errno != ENOSYS;
  struct Case {
    const char *name;
    std::size_t dropped_from;  // the page cache keeps the file up to here
    bool looks;
  };
  const Case cases[] = {
      {"held whole", text.size(), !cache_told},
      {"held but for its last 4 MiB", 36 * mib, true},
      {"held not at all", 0, false},
  };
  for (const Case &c : cases) {
    const Library library(text);
    const int fd = open(library.path().c_str(), O_RDONLY);
    ASSERT_EQ(fsync(fd), 0);
    if (c.dropped_from < text.size()) {
      ASSERT_EQ(posix_fadvise(fd, off_t(c.dropped_from), 0, POSIX_FADV_DONTNEED), 0);
    }
    close(fd);
    const std::size_t held = pages_held(library.path());
    ASSERT_EQ(held == pages, c.dropped_from == text.size()) << c.name;
    ASSERT_EQ(held == 0, c.dropped_from == 0) << c.name;
    // The lending's own code costs memory the first time it runs (under an emulator, its
    // translation), so the second lending is the one measured.
    long mapped_in = 0, reads = 0;
    for (int lending = 0; lending < 2; ++lending) {
      const os::Handle handle = os::open_for_reading(library.path().c_str());
      const long resident = resident_kib(), before = read_calls();
      EXPECT_EQ(os::next_view(handle).size, 4 * mib) << c.name;
      reads = read_calls() - before - 1;
      mapped_in = resident_kib() - resident;
      os::close(handle);
    }
    EXPECT_EQ(reads > 0, c.looks) << c.name << ": " << reads << " reads by lending a view";
    EXPECT_LT(mapped_in, 256) << c.name << ": KiB mapped in by lending a view";
    EXPECT_EQ(pages_held(library.path()), held) << c.name;
  }
}

// With a view lent, and so the fault handler in place, a bus error that is not the view's
// still ends the process: one raised, one of other memory, one of other memory while bytes of
// the view are being taken, and one of the view touched outside a take.
enum class Stray { raised, elsewhere, elsewhere_while_taking, view_outside_a_take };

[[noreturn]] void stray_bus_error(Stray stray) {
  const Library library(dos_text(8 * mib)), other(dos_text(mib));
  const os::Handle handle = os::open_for_reading(library.path().c_str());
  const os::View view = os::next_view(handle);
  if (view.size == 0) _exit(2);
  if (stray == Stray::raised) raise(SIGBUS);
  if (stray == Stray::view_outside_a_take) {
    library.cut_to(0);
    (void)*static_cast<const volatile uint8_t *>(view.bytes);
    _exit(3);
  }
  const int fd = open(other.path().c_str(), O_RDONLY);
  static const volatile char *elsewhere;
  elsewhere = static_cast<const char *>(mmap(nullptr, mib, PROT_READ, MAP_PRIVATE, fd, 0));
  other.cut_to(0);
  const auto touch = [](void *) { (void)elsewhere[0]; };
  if (stray == Stray::elsewhere_while_taking)
    os::take_from_view(handle, 0, touch, nullptr);
  else
    touch(nullptr);
  _exit(3);
}

TEST(PosixViewsDeathTest, ABusErrorNotOfTheViewStillEndsTheProcess) {
  for (const Stray stray :
       {Stray::raised, Stray::elsewhere, Stray::elsewhere_while_taking, Stray::view_outside_a_take})
    EXPECT_EXIT(stray_bus_error(stray), testing::KilledBySignal(SIGBUS), "") << int(stray);
}

}  // namespace
