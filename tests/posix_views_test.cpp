// The library stream on the POSIX back end's mapped views: what it lends, where it reads
// instead, its look ahead, and a file that is cut short or grows while a view of it is lent.

#include "runtime/os.h"
#include "runtime/runtime.h"
#include "views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

// The questions the views ask of the page cache (cachestat), counted on their way to the
// kernel: the test is linked with every call of syscall() sent here first. cachestat's is the
// only system call made so, and its arguments are passed on as given. The answers that found
// less of the file held than was asked of are counted too: a file written afresh that the
// kernel let some of go meanwhile, under other programs' load, is asked of more often.
long cache_questions = 0, cache_answers_short = 0;
extern "C" long __real_syscall(long number, ...);
extern "C" long __wrap_syscall(long number, ...) {
  if (number != 451) {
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

namespace {

constexpr std::size_t mib = std::size_t{1} << 20;

// DOS text: lines of letters with CR LF ends, in a pattern of 13 lines that repeats.
const std::string &dos_text_pattern() {
  static const std::string pattern = [] {
    std::string lines;
    for (std::size_t i = 0; i < 60 * 13; ++i)
      lines += i % 60 == 59 ? std::string("\r\n") : std::string(1, static_cast<char>('a' + i % 26));
    return lines;
  }();
  return pattern;
}

// `size` bytes of DOS text, made at the speed of a copy.
std::string dos_text(std::size_t size) {
  std::string text;
  text.reserve(size + dos_text_pattern().size());
  while (text.size() < size) text += dos_text_pattern();
  text.resize(size);
  return text;
}

// The characters `bytes` deliver: every byte but the carriage returns, up to a Ctrl-Z.
std::size_t characters_in(const std::string &bytes) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i) count += bytes[i] != '\r';
  return count;
}

// A folder of the test process's own for what it makes, removed with all it holds when the
// tests end; whatever is still there then was left behind, and fails the run. Files made in a
// death test's child, which ends with _exit and runs no destructor, would be.
class Scratch : public testing::Environment {
public:
  static const std::string &folder() { return path_; }
  void SetUp() override {
    std::string name = testing::TempDir();  // with its slash, as /proc names it
    name += (name.back() == '/' ? "" : "/") + std::string("maravox-views-XXXXXX");
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    path_ = name;
  }
  void TearDown() override {
    DIR *dir = opendir(path_.c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent *entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      ADD_FAILURE() << "left behind: " << name;
      unlink((path_ + "/" + name).c_str());
    }
    closedir(dir);
    EXPECT_EQ(rmdir(path_.c_str()), 0);
  }

private:
  static inline std::string path_;
};
const testing::Environment *const scratch = testing::AddGlobalTestEnvironment(new Scratch);

// How many of the file's pages from `from` on the page cache holds.
std::size_t pages_held(const std::string &path, std::size_t from = 0) {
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
  for (std::size_t at = from / page; at < held.size(); ++at) count += held[at] & 1;
  return count;
}

// A stretch of a file written `each` bytes at a time.
struct Writes {
  std::size_t bytes, each;
};
using Layout = std::vector<Writes>;

// `layout` again and again, `times` in all.
Layout repeated(const Layout &layout, std::size_t times) {
  Layout all;
  for (std::size_t time = 0; time < times; ++time)
    all.insert(all.end(), layout.begin(), layout.end());
  return all;
}

// A library file of the test's own. The page cache keeps a file in pages the size of its
// writes, up to 2 MiB: each stretch of `layout` in turn is written as it says (4 KiB at a
// time as a small-buffer writer writes), the rest 2 MiB at a time.
class Library {
public:
  explicit Library(const std::string &bytes, const Layout &layout = {})
      : Library(bytes.size(), layout, [&](std::size_t at) { return bytes.data() + at; }) {}
  // `size` bytes of DOS text, never held whole: a 32-bit process has no room for a GiB of it.
  Library(std::size_t size, const Layout &layout)
      : Library(size, layout, [](std::size_t at) {
          static const std::string run = dos_text(2 * mib + dos_text_pattern().size());
          return run.data() + at % dos_text_pattern().size();
        }) {}
  ~Library() { unlink(path_.c_str()); }
  Library(const Library &) = delete;
  Library &operator=(const Library &) = delete;
  const std::string &path() const { return path_; }
  void cut_to(std::size_t size) const { ASSERT_EQ(truncate(path_.c_str(), off_t(size)), 0); }
  void append(const std::string &bytes) const {
    const int fd = open(path_.c_str(), O_WRONLY | O_APPEND);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
  }

  // Has the page cache drop the file from `from` on, and tells whether it did. Asked again
  // while some of it stays: on a busy machine a few pages, still held in another processor's
  // batch, can be left the first time. Where the page cache is the file's only copy (tmpfs),
  // it drops nothing.
  bool drop_from(std::size_t from) const {
    const int fd = open(path_.c_str(), O_RDONLY);
    EXPECT_EQ(fsync(fd), 0);
    const std::size_t before = pages_held(path_, from);
    bool dropped = false;
    for (int tries = 0; tries < 100 && !dropped; ++tries) {
      EXPECT_EQ(posix_fadvise(fd, off_t(from), 0, POSIX_FADV_DONTNEED), 0);
      const std::size_t left = pages_held(path_, from);
      dropped = left == 0;
      if (left == before && tries >= 2) break;  // it drops none of them
      if (!dropped) usleep(10000);
    }
    close(fd);
    return dropped;
  }

private:
  // The file's bytes from `at` on, 2 MiB of them or to its end.
  using Bytes = std::function<const char *(std::size_t at)>;

  Library(std::size_t size, const Layout &layout, const Bytes &bytes) {
    std::string name = Scratch::folder() + "/library-XXXXXX";
    close(mkstemp(name.data()));
    path_ = name;
    const int fd = open(path_.c_str(), O_WRONLY | O_TRUNC);
    std::size_t at = 0;
    for (const Writes &stretch : layout)
      at = write(fd, bytes, at, std::min(at + stretch.bytes, size), stretch.each);
    write(fd, bytes, at, size, 2 * mib);
    close(fd);
  }

  // Writes the bytes from `from` to `to`, `chunk` at a time, and says where it ended.
  static std::size_t write(int fd, const Bytes &bytes, std::size_t from, std::size_t to,
                           std::size_t chunk) {
    for (std::size_t at = from; at < to; at += chunk) {
      const std::size_t part = std::min(chunk, to - at);
      EXPECT_EQ(::write(fd, bytes(at), part), ssize_t(part));
    }
    return std::max(from, to);
  }
  std::string path_;
};

volatile std::uint8_t touched;  // where the bytes of a view are touched, page by page

// Touches a byte of each page. Unchecked by AddressSanitizer, whose checks would fault in
// pages of its own (the shadow of the mapping) and be counted with the mapping's.
__attribute__((no_sanitize("address"))) void touch_pages(const std::uint8_t *bytes,
                                                         std::size_t size) {
  for (std::size_t at = 0; at < size; at += 4096) touched = bytes[at];
}

rusage thread_usage() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage;
}

long faults_so_far() {
  const rusage usage = thread_usage();
  return usage.ru_minflt + usage.ru_majflt;
}

// The page faults a view of a file the page cache holds takes in each 2 MiB (the largest
// page): one where the file is held there in a large page, 32 in small pages (a fault each
// 64 KiB), 2 in pages of 1 MiB. Found by mapping the file as the views do and touching every
// page. The kernel gives a file large pages only where it finds large blocks of memory free,
// which on a busy machine it may not, and under an emulator that maps a guest's views in
// small pieces (qemu-user) a view faults each 64 KiB whatever the pages: what a test expects
// of the views follows what this finds.
std::vector<long> faults_each_2_mib(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat status {};
  fstat(fd, &status);
  const std::size_t size = std::size_t(status.st_size);
  void *map = views::map_on_a_boundary(fd, size);
  close(fd);
  if (map == MAP_FAILED) {
    ADD_FAILURE() << "cannot map " << path;
    return {};
  }
  madvise(map, size, MADV_HUGEPAGE);
  std::vector<long> counts;
  for (std::size_t at = 0; at < size; at += 2 * mib) {
    const long before = faults_so_far();
    touch_pages(static_cast<const std::uint8_t *>(map) + at, std::min(2 * mib, size - at));
    counts.push_back(faults_so_far() - before);
  }
  munmap(map, size);
  return counts;
}

// The same, a letter for each 2 MiB: 'L' where a view maps at a fault or so; 's' where it
// faults each 64 KiB or so; 'm' between, in pages of 128 KiB to 1 MiB, which a view of two
// such stretches may find cheap or dear.
std::string letters_of(const std::vector<long> &faults_each_2_mib) {
  std::string letters;
  for (const long faults : faults_each_2_mib)
    letters += faults <= 3 ? 'L' : faults >= 16 ? 's' : 'm';
  return letters;
}

std::string page_map(const std::string &path) { return letters_of(faults_each_2_mib(path)); }

// Runs `pass` over the file, and tells whether the page cache held it alike throughout, as
// `map` found it before: under memory pressure the kernel may drop some of it meanwhile, and
// read it in again, in other pages.
bool held_alike_through(const std::string &path, const std::string &map,
                        const std::function<void()> &pass) {
  const long read_from_disk = thread_usage().ru_majflt;
  pass();
  return thread_usage().ru_majflt == read_from_disk && page_map(path) == map;
}

// Takes a view as the library stream does, its pages touched under the views' guard, where
// its page faults are counted.
void take_whole(os::Handle handle, const os::View &view) {
  const auto touch = [](void *context) {
    const os::View &taken = *static_cast<const os::View *>(context);
    touch_pages(taken.bytes, taken.size);
  };
  EXPECT_TRUE(os::take_from_view(handle, 0, touch, const_cast<os::View *>(&view)));
}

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
    take_whole(handle, view);
    // Compared in place: a copy would take page faults of its own.
    EXPECT_EQ(std::string_view(reinterpret_cast<const char *>(view.bytes), view.size),
              std::string_view(bytes).substr(at, view.size))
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
    // Each view tells whether views pay: one that mapped cheaply is followed by the next, one
    // that faulted each 64 KiB by reads.
    const std::string map = page_map(library.path());
    std::vector<std::size_t> lent{4 * mib};
    if (map.compare(0, 2, "LL") == 0) lent.push_back(4 * mib);
    if (map.compare(0, 4, "LLLL") == 0) lent.push_back(100);
    std::vector<std::size_t> views;
    const bool alike =
        held_alike_through(library.path(), map, [&] { views = views_of(library.path(), large); });
    if (alike && map.find('m') == std::string::npos)
      EXPECT_EQ(views, lent) << "held as " << map;
    else
      std::printf("held as %s%s: the views' sizes not judged\n", map.c_str(),
                  alike ? "" : " before the views, otherwise after");
  }
  {
    const Library library(small);
    EXPECT_EQ(views_of(library.path(), small), none) << "small enough to read";
  }
  EXPECT_EQ(views_of("/dev/zero", std::string(1, '\0')), none) << "a character device";
  EXPECT_EQ(views_of("/proc/self/status", "N"), none) << "a file whose size says 0";
  const std::string fifo = Scratch::folder() + "/fifo";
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

// The mappings of `path` in this process.
int mappings_of(const std::string &path) {
  FILE *maps = std::fopen("/proc/self/maps", "r");
  int count = 0;
  char line[4096];
  while (maps != nullptr && std::fgets(line, sizeof line, maps) != nullptr)
    count += std::strstr(line, path.c_str()) != nullptr;
  if (maps != nullptr) std::fclose(maps);
  return count;
}

// Whether the kernel, or an emulator's stand-in for it, tells what the page cache holds of a
// file here (cachestat, Linux 6.5, which on overlayfs says none of a file is held).
bool cache_told() {
  const Library probe(dos_text(mib));
  const int fd = open(probe.path().c_str(), O_RDONLY);
  struct {
    std::uint64_t offset = 0, length = 0;  // to the end
  } range;
  std::uint64_t state[5] = {};  // the pages cached first
  const bool told = syscall(451, fd, &range, state, 0) == 0 && state[0] > 0;
  close(fd);
  return told;
}

// When some of the stretch after a view is still to come from the disk, what the page cache
// holds of it is touched as the view is lent, a byte each 2 MiB: by reads, so that none of it
// is mapped in nor can a cut fault there, and never of a page not yet read in, which a touch
// would wait for, or start reading itself. The next view touches only what lies past the
// last one's look; the views share one mapping, which goes when the file closes.
TEST(PosixViews, LooksAheadOfAViewOnlyByReadsOfWhatTheCacheHolds) {
  const std::string text = dos_text(40 * mib);
  const std::size_t pages = text.size() / std::size_t(getpagesize());
  // Where the page cache does not tell what it holds, a file held whole is looked ahead of
  // too: 4 to 30 MiB by the first view, to 32, then 32 and 34 by the second.
  const bool told = cache_told();
  struct Case {
    const char *name;
    std::size_t held_to;             // the page cache keeps the file up to here
    long first_reads, second_reads;  // reads the look ahead makes as each view is lent
  };
  const Case cases[] = {
      {"held whole", text.size(), told ? 0 : 14, told ? 0 : 2},
      {"held to past the first view's look", 36 * mib, told ? 0 : 14, told ? 0 : 2},
      {"held for 20 MiB", 20 * mib, 8, 0},  // 4, 6, ... 18 MiB
      {"held for 10 MiB", 10 * mib, 3, 0},  // 4, 6, 8 MiB
      {"held not at all", 0, 0, 0},
  };
  for (const Case &asked : cases) {
    const Library library(text);
    // Where the page cache drops nothing (tmpfs), every case is the first.
    const bool dropped = asked.held_to == text.size() || library.drop_from(asked.held_to);
    const Case &c = dropped ? asked : cases[0];
    if (!dropped)
      std::printf("%s: the page cache here drops nothing; judged as %s\n", asked.name, c.name);
    const std::size_t held = pages_held(library.path());
    ASSERT_EQ(held == pages, c.held_to == text.size()) << c.name;
    ASSERT_EQ(held == 0, c.held_to == 0) << c.name;
    // The lending's own code costs memory the first time it runs (under an emulator, its
    // translation), so the second lending is the one measured.
    long mapped_in = 0, reads[2] = {};
    for (int lending = 0; lending < 2; ++lending) {
      const os::Handle handle = os::open_for_reading(library.path().c_str());
      mapped_in = 0;
      for (long &view_reads : reads) {
        const long resident = resident_kib(), before = read_calls();
        EXPECT_EQ(os::next_view(handle).size, 4 * mib) << c.name;
        view_reads = read_calls() - before - 1;
        mapped_in = std::max(mapped_in, resident_kib() - resident);
        EXPECT_EQ(mappings_of(library.path()), 1) << c.name << ": mappings with a view lent";
      }
      os::close(handle);
      EXPECT_EQ(mappings_of(library.path()), 0) << c.name << ": mappings once it is closed";
    }
    EXPECT_EQ(reads[0], c.first_reads) << c.name << ": reads by lending the first view";
    EXPECT_EQ(reads[1], c.second_reads) << c.name << ": reads by lending the second view";
    // Far less than a view (4 MiB) or a large page (2 MiB): under qemu-user, its own keeping of
    // the mapping takes 240-270 KiB.
    EXPECT_LT(mapped_in, 512) << c.name << ": KiB mapped in by lending a view";
    EXPECT_EQ(pages_held(library.path()), held) << c.name << ": pages the page cache holds";
  }
}

// Touches memory the process never touched before, 16 pages, as the program does between
// the takes of its first views when its output buffer first fills: faults that are not the
// views', which must not count against them.
void touch_fresh_memory() {
  constexpr std::size_t size = 64 * 1024;
  void *fresh = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(fresh, MAP_FAILED);
  for (std::size_t at = 0; at < size; at += 4096) static_cast<volatile char *>(fresh)[at] = 1;
  munmap(fresh, size);
}

// Reads the file in from the disk through a mapping of it advised for large pages.
void read_in_by_a_mapping_asking_for_large_pages(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat status {};
  fstat(fd, &status);
  const std::size_t size = std::size_t(status.st_size);
  void *map = views::map_on_a_boundary(fd, size);
  ASSERT_NE(map, MAP_FAILED) << path;
  madvise(map, size, MADV_HUGEPAGE);
  touch_pages(static_cast<const std::uint8_t *>(map), size);
  munmap(map, size);
  close(fd);
}

// How many of a file's bytes come in views and how many in reads, taken as the library
// stream takes them: each view read through, then memory of its own touched, a read of
// 512 KiB where no view is lent. Of the bytes viewed, those that `map` (as page_map gives
// it) finds dear. The views lent, the page faults their takes took, the reads made (the last
// one, at the end, too), and the questions the page cache was asked meanwhile, and how many
// of its answers found less held than was asked of.
struct Taken {
  std::size_t viewed = 0, read = 0, viewed_dear = 0;
  long views = 0, faults = 0, reads = 0, cache_questions = 0, cache_answers_short = 0;
};

Taken taken_from(const std::string &path, const std::string &map = "") {
  const os::Handle handle = os::open_for_reading(path.c_str());
  EXPECT_GE(handle, 0) << path;
  static std::vector<char> buffer(512 * 1024);
  Taken taken;
  const long questions_before = cache_questions, short_before = cache_answers_short;
  for (;;) {
    const os::View view = os::next_view(handle);
    if (view.size > 0) {
      const long faults = faults_so_far();
      take_whole(handle, view);
      taken.faults += faults_so_far() - faults;
      ++taken.views;
      const std::size_t at = taken.viewed + taken.read;
      for (std::size_t page = at; page < at + view.size; page += 4096)
        taken.viewed_dear += page / (2 * mib) < map.size() && map[page / (2 * mib)] == 's'
                                 ? std::min<std::size_t>(4096, at + view.size - page)
                                 : 0;
      taken.viewed += view.size;
      touch_fresh_memory();
      continue;
    }
    const ptrdiff_t got = os::read(handle, buffer.data(), buffer.size());
    ++taken.reads;
    if (got <= 0) break;
    taken.read += std::size_t(got);
  }
  os::close(handle);
  taken.cache_questions = cache_questions - questions_before;
  taken.cache_answers_short = cache_answers_short - short_before;
  return taken;
}

// A file the page cache holds in small pages (written in 4 KiB writes) is read, not viewed,
// once a view has shown its page faults: a view there faults each 64 KiB, which costs more
// than the copy of a read; where its pages turn large, it is viewed again. One the program
// itself read in from the disk, through views, is held in pages of 2 MiB and viewed
// throughout: a fault each 2 MiB.
TEST(PosixViews, ReadsWhereViewsWouldFaultEach64KiBAndViewsElsewhere) {
  const std::string text = dos_text(128 * mib);
  const std::size_t stretches = text.size() / (2 * mib);
  const std::string small(stretches, 's'), large(stretches, 'L');
  struct Case {
    const char *name;
    std::size_t small_writes_to;  // written in 4 KiB writes up to here, then in 2 MiB ones
    bool read_in;                 // dropped from the page cache, then read through once
    std::string held_as;          // the pages the kernel gives it where it can (page_map)
    std::size_t fewest_viewed, most_viewed;  // MiB, when it is held so
  };
  const Case cases[] = {
      // Viewed throughout, it would take 16 faults a MiB; here a view that shows the faults
      // comes first, then one of 2 MiB after each stretch read, of 16 MiB doubling.
      {"written in 4 KiB writes", text.size(), false, small, 8, 32},
      // Read from 4 to 20 MiB, where a trial view finds large pages, then viewed to the end.
      {"written in 4 KiB writes to 20 MiB", 20 * mib, false, small.substr(0, 10) + large.substr(10),
       112, 112},
      {"read in by the program", text.size(), true, large, 128, 128},
  };
  for (const Case &c : cases) {
    const Library library(text, {{c.small_writes_to, 4096}});
    // Where the page cache drops nothing (tmpfs), the file stays as it was written.
    const bool read_in = c.read_in && library.drop_from(0);
    if (c.read_in && !read_in)
      std::printf("%s: the page cache here drops nothing; judged as written\n", c.name);
    // The second time is the one measured: the first runs the code for the first time
    // (under an emulator, its translation takes faults of its own), and reads the file in.
    taken_from(library.path());
    const std::string map = page_map(library.path());
    Taken taken;
    const bool stayed =
        held_alike_through(library.path(), map, [&] { taken = taken_from(library.path(), map); });
    EXPECT_EQ(taken.viewed + taken.read, text.size()) << c.name;
    // However it is held, a view found dear is followed by a stretch of reads of 16 MiB or
    // more, and so costs at most its 4 MiB for each 16 MiB read.
    EXPECT_LE(taken.viewed_dear, taken.read / 4 + 4 * mib) << c.name << ", held as " << map;
    // Where it is held as it was written, or as small as can be (so under an emulator), and
    // stayed so.
    const Case &as = map == c.held_as ? c : cases[0];
    if (stayed && (map == c.held_as || map == small)) {
      EXPECT_GE(taken.viewed, as.fewest_viewed * mib) << c.name << ", held as " << map;
      EXPECT_LE(taken.viewed, as.most_viewed * mib) << c.name << ", held as " << map;
    } else {
      std::printf("%s: held as %s%s; its stretches not judged\n", c.name, map.c_str(),
                  stayed ? ", not as it was written" : " before, otherwise after");
    }
    // Read in by the program and held small: so too when a mapping that asks for large pages
    // reads it in, or the kernel had them and the program did not ask. The kernel's large
    // pages come and go with the machine's load, so the two read it in by turns, up to three
    // times, until the program's reading gets them or the mapping's does not.
    std::string by_program = map, by_mapping;
    for (int turn = 0; read_in && by_program != large && turn < 3; ++turn) {
      library.drop_from(0);
      read_in_by_a_mapping_asking_for_large_pages(library.path());
      by_mapping = page_map(library.path());
      if (by_mapping != large) break;
      library.drop_from(0);
      taken_from(library.path());
      by_program = page_map(library.path());
    }
    EXPECT_FALSE(read_in && by_program != large && by_mapping == large)
        << "read in by the program, held as " << by_program << "; by a mapping asking for them, "
        << "large";
  }
}

// The page faults a view takes in each 2 MiB of a file of `size` bytes written as `layout`
// says, where the page cache holds it in pages the size of its writes: 2 MiB / the write, or
// 0 for writes of 64 KiB or less, which map in pieces of 64 KiB: many faults.
std::vector<long> faults_as_written(const Layout &layout, std::size_t size) {
  std::vector<long> faults;
  for (const Writes &stretch : layout)
    faults.insert(faults.end(), stretch.bytes / (2 * mib),
                  stretch.each > 64 * 1024 ? long(2 * mib / stretch.each) : 0);
  faults.resize(size / (2 * mib), 1);
  return faults;
}

// Whether `faults` (as faults_each_2_mib finds them) are those of a file held as written. Save
// the last 2 MiB, which the kernel may keep in smaller pages (in pages of 64 KiB after writes
// of 1 MiB) and which the last view holds, after which nothing is left to choose.
bool held_as_written(const std::vector<long> &faults, const std::vector<long> &as_written) {
  return faults.size() == as_written.size() &&
         std::equal(faults.begin(), faults.end() - 1, as_written.begin(),
                    [](long found, long written) {
                      return written == 0 ? found >= 16 : found == written;
                    });
}

// How the views and the reads share a file by the pages the page cache holds it in: a view
// that faults at most 3 times for each 2 MiB it holds (pages of 512 KiB or more) is followed
// by the next; after one that faults more, the file is read for a stretch of 16 MiB, then a
// trial view of 2 MiB is lent; while the trials stay dear the stretch doubles, up to 256 MiB,
// and a cheap one starts it again at 16 MiB. A view takes the look ahead but a trial does
// not, and the page cache, where it tells, is asked whether it holds the file once for each
// 32 MiB or so viewed. Each library is written afresh and judged where the page cache holds
// it as it was written.
TEST(PosixViews, SharesAFileBetweenViewsAndReadsByThePagesItIsHeldIn) {
  const std::size_t kib = 1024;
  struct Case {
    const char *name;
    std::size_t size;
    Layout layout;
    long views;
    std::size_t viewed_mib;
    long cache_questions;  // where the page cache tells what it holds
  };
  const Case cases[] = {
      {"in pages of 2 MiB", 256 * mib, {}, 64, 256, 7},
      {"in pages of 1 MiB", 256 * mib, {{256 * mib, mib}}, 64, 256, 7},
      // 6 faults a view, as many as may be.
      {"in pages of 1 MiB and 512 KiB by turns", 256 * mib,
       repeated({{2 * mib, mib}, {2 * mib, 512 * kib}}, 64), 64, 256, 7},
      // A view, then trials at 20, 54, 120, 250, 508 and 766 MiB.
      {"in small pages", 1024 * mib, {{1024 * mib, 4 * kib}}, 7, 16, 1},
      // Viewed from the trial at 20 MiB on.
      {"in small pages to 16 MiB, then large", 256 * mib, {{16 * mib, 4 * kib}}, 61, 240, 7},
      // A cheap trial at 120 MiB, two views, the second dear; trials at 146, 180 and 246 MiB.
      {"in small and large pages by turns, 64 MiB each", 256 * mib,
       repeated({{64 * mib, 4 * kib}, {64 * mib, 2 * mib}}, 2), 11, 32, 3},
  };
  const bool told = cache_told();
  for (const Case &c : cases) {
    const Library library(c.size, c.layout);
    // One look, judged and compared with the one after: the kernel may gather a file's small
    // pages into large ones meanwhile (khugepaged, for a mapping that asks for them).
    const std::vector<long> faults = faults_each_2_mib(library.path());
    const std::string map = letters_of(faults);
    Taken taken;
    const bool stayed =
        held_alike_through(library.path(), map, [&] { taken = taken_from(library.path()); });
    const std::string got = std::string(c.name) + ": " + std::to_string(taken.views) + " views, " +
                            std::to_string(taken.viewed / mib) + " MiB viewed, " +
                            std::to_string(taken.faults) + " faults in them, " +
                            std::to_string(taken.reads) + " reads, " +
                            std::to_string(taken.cache_questions) + " questions; held as " + map;
    EXPECT_EQ(taken.viewed + taken.read, c.size) << got;
    if (!stayed || !held_as_written(faults, faults_as_written(c.layout, c.size))) {
      std::printf("%s; %s, not judged\n", got.c_str(),
                  stayed ? "not as it was written" : "before, otherwise after");
      continue;
    }
    EXPECT_EQ(taken.views, c.views) << got;
    EXPECT_EQ(taken.viewed, c.viewed_mib * mib) << got;
    // The questions are those of a file the cache holds whole, as one written afresh is,
    // unless the kernel let some of it go meanwhile.
    if (told && taken.cache_answers_short == 0) {
      EXPECT_EQ(taken.cache_questions, c.cache_questions) << got;
    } else if (told) {
      std::printf("%s; %ld answers found less held than asked: questions not judged\n", got.c_str(),
                  taken.cache_answers_short);
    }
  }
}

// With a view lent, and so the fault handler in place, a bus error that is not the view's
// still ends the process: one raised, one of other memory, one of other memory while bytes of
// the view are being taken, and one of the view touched outside a take. Each is followed at
// once by an exit of another kind, and a fault that the handler ignored, and so came again at
// once, is ended by an alarm instead.
enum class Stray { raised, elsewhere, elsewhere_while_taking, view_outside_a_take };

[[noreturn]] void stray_bus_error(Stray stray, const Library &library, const Library &other) {
  alarm(10);
  const os::Handle handle = os::open_for_reading(library.path().c_str());
  const os::View view = os::next_view(handle);
  if (view.size == 0) _exit(2);
  if (stray == Stray::raised) {
    raise(SIGBUS);
    _exit(3);
  }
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
  for (const Stray stray : {Stray::raised, Stray::elsewhere, Stray::elsewhere_while_taking,
                            Stray::view_outside_a_take}) {
    // Made here, not in the child, which ends without removing them.
    const Library library(dos_text(8 * mib)), other(dos_text(mib));
    EXPECT_EXIT(stray_bus_error(stray, library, other), testing::KilledBySignal(SIGBUS), "")
        << int(stray);
  }
}

}  // namespace
