// The views' choice between views and reads, judged on a scripted account of each file
// (scripted_account.h): the page faults of each take, what the page cache holds and where the
// holes lie are the script's, so every row holds on any machine, filesystem and processor,
// whatever the kernel does with the real file beneath. Each row's figures follow from the rule
// of doc/performance.md ("What the views do and why"), as its comment reckons them:
// - views of 4 MiB from 2 MiB boundaries, to the end; none of a file below 64 KiB;
// - a view judged dear at more than 3 faults each whole 2 MiB it holds, one with none not
//   judged; after a dear one, reads for a stretch from its end, 2 MiB doubling to 256 MiB
//   while views stay dear, each followed by a trial view of 2 MiB; a cheap view starts the
//   stretch at 2 MiB again;
// - each view but a trial looks ahead to 32 MiB from its start: unless the page cache was
//   found to hold that far, it is asked (cachestat) of the stretch from where it was found to
//   hold, 32 MiB further, to the end at most, and held so where all of it is, else of the
//   look's stretch alone, where some of it is; where it answers none, mincore is asked of the
//   stretch's first page, and a cache that says none of a page mincore finds held, or cannot be
//   asked, is not asked again. Where the stretch is not held, each 2 MiB boundary from the
//   view's end (or the last look's) up to the first page not held is read a byte of;
// - a file with fewer blocks than bytes is asked where a hole begins (SEEK_HOLE) once each
//   stretch of data; a view runs to the 2 MiB boundary before a hole; where one begins within
//   the first 2 MiB, where the data resumes (SEEK_DATA), and reads take over to the 2 MiB
//   boundary before it, or the next one;
// - a file this process has no room to map whole (its size and 2 MiB more of addresses, as
//   under qemu-user on a 32-bit processor) is read whole: no view, and nothing asked.

#include "counted_calls.h"
#include "library_file.h"
#include "process_probe.h"
#include "runtime/os.h"
#include "scripted_account.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kib = 1024;

// What the views and the reads took of a file, and what they asked of the kernel meanwhile.
struct Took {
  long views = 0;
  std::size_t viewed = 0, read = 0;
  long look_ahead_reads = 0, cache_questions = 0, hole_lookups = 0;
};

// The file's bytes in turn, read through a descriptor of the test's own.
class FileBytes {
public:
  explicit FileBytes(const std::string &path) : fd_(open(path.c_str(), O_RDONLY)) {}
  ~FileBytes() { close(fd_); }
  // Whether the next `size` bytes are `bytes`.
  bool next_are(const void *bytes, std::size_t size) {
    expected_.resize(size);
    for (std::size_t at = 0; at < size;) {
      const ssize_t got = read(fd_, expected_.data() + at, size - at);
      if (got <= 0) return false;
      at += std::size_t(got);
    }
    return std::memcmp(expected_.data(), bytes, size) == 0;
  }
  bool at_end() {
    char byte;
    return read(fd_, &byte, 1) == 0;
  }

private:
  int fd_;
  std::vector<char> expected_;
};

// Takes the file through on `script`, as the library stream does: each view taken whole, the
// program's own memory faulting between the takes, a read of 512 KiB where no view is lent.
// Every byte delivered must be the file's next, each view lie in one mapping on a 2 MiB
// boundary, and no address space be left reserved once the first view is lent or the file
// closed, nor the mapping kept.
Took taken_by(const Library &library, const Script &script) {
  FileBytes file(library.path());
  std::vector<char> buffer(512 * kib);
  const std::size_t reserved = reserved_bytes();
  const long questions = cache_questions, lookups = hole_lookups, touches = look_ahead_reads;
  Took took;
  {
    ScriptedAccount account(library.path(), script);
    const os::Handle handle = os::open_for_reading(library.path().c_str());
    EXPECT_GE(handle, 0);
    for (;;) {
      const os::View view = os::next_view(handle);
      const std::size_t at = took.viewed + took.read;
      if (view.size == 0) {
        const ptrdiff_t got = os::read(handle, buffer.data(), buffer.size());
        if (got <= 0) break;
        EXPECT_TRUE(file.next_are(buffer.data(), std::size_t(got))) << "the read at " << at;
        took.read += std::size_t(got);
        continue;
      }
      EXPECT_EQ((reinterpret_cast<std::uintptr_t>(view.bytes) - at) % (2 * mib), 0)
          << "the mapping's start, from the view at " << at;
      if (took.views == 0) {
        EXPECT_LE(reserved_bytes(), reserved) << "address space kept reserved";
      }
      struct Take {
        ScriptedAccount &account;
        FileBytes &file;
        std::size_t at;
        os::View view;
        bool same = false;
      } take{account, file, at, view};
      EXPECT_TRUE(os::take_from_view(
          handle, 0,
          [](void *context) {
            Take &taken = *static_cast<Take *>(context);
            taken.account.take(taken.at, taken.view.size);
            taken.same = taken.file.next_are(taken.view.bytes, taken.view.size);
          },
          &take));
      EXPECT_TRUE(take.same) << "the view at " << at;
      account.fault_elsewhere(16);
      ++took.views;
      took.viewed += view.size;
    }
    os::close(handle);
  }
  EXPECT_TRUE(file.at_end()) << "delivered " << took.viewed + took.read << " bytes";
  EXPECT_EQ(mappings_of(library.path()).size(), 0) << "mappings once it is closed";
  EXPECT_LE(reserved_bytes(), reserved) << "address space reserved once closed";
  took.look_ahead_reads = look_ahead_reads - touches;
  took.cache_questions = cache_questions - questions;
  took.hole_lookups = hole_lookups - lookups;
  return took;
}

struct Row {
  const char *name;
  std::size_t size;
  Script script;
  bool written_whole;  // the real file: else holes but for a line each 2 MiB (Lined)
  long views;
  std::size_t viewed;
  long look_ahead_reads, cache_questions, hole_lookups;
};

// The script's holes, `from` and `to` in MiB.
std::vector<Extent> holes_mib(const std::vector<Extent> &extents) {
  std::vector<Extent> holes;
  for (const Extent &hole : extents) holes.push_back({hole.from * mib, hole.to * mib});
  return holes;
}

Script pages(const char *letters, const char *held = "+",
             Script::Cache cache = Script::Cache::tells) {
  return Script{letters, held, cache, {}};
}

Script holes(const std::vector<Extent> &mib_extents) {
  return Script{"L", "+", Script::Cache::tells, holes_mib(mib_extents)};
}

// Whether this process has room for the views' mapping of a file of `size` bytes: the
// addresses of its pages and a large page more, reserved to place it on a 2 MiB boundary.
// Under qemu-user a 32-bit processor may not have them (mipsel no 1 GiB, armhf no 2 GiB).
bool room_to_map(std::size_t size) {
  const std::size_t page = std::size_t(getpagesize());
  const std::size_t reserved = (size + page - 1) / page * page + 2 * mib;
  void *addresses =
      mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (addresses == MAP_FAILED) return false;
  munmap(addresses, reserved);
  return true;
}

void judge(const Row &row) {
  const Library library =
      row.written_whole ? Library(row.size, Layout{}) : Library(row.size, Lined{});
  struct stat status {};
  stat(library.path().c_str(), &status);
  // A filesystem that compresses holds even a file written whole in fewer blocks than bytes,
  // and it is asked where its first hole is, as a sparse one without holes.
  const bool whole = row.written_whole && status.st_blocks * 512 >= status.st_size;
  // A file that cannot be mapped is read whole: no view, and nothing asked of it.
  const bool mapped = room_to_map(row.size);
  const long views = mapped ? row.views : 0;
  const std::size_t viewed = mapped ? row.viewed : 0;
  const long look_ahead_reads = mapped ? row.look_ahead_reads : 0;
  const long cache_questions = mapped ? row.cache_questions : 0;
  const long hole_lookups = !mapped ? 0 : row.written_whole && !whole ? 1 : row.hole_lookups;
  const Took took = taken_by(library, row.script);
  const std::string got = std::string(row.name) + ": " + std::to_string(took.views) + " views, " +
                          std::to_string(took.viewed) + " bytes viewed, " +
                          std::to_string(took.look_ahead_reads) + " reads looking ahead, " +
                          std::to_string(took.cache_questions) + " cache questions, " +
                          std::to_string(took.hole_lookups) + " hole look-ups" +
                          (mapped ? "" : "; no room here for its mapping, so expected read whole");
  EXPECT_EQ(took.viewed + took.read, row.size) << got;
  EXPECT_EQ(took.views, views) << got;
  EXPECT_EQ(took.viewed, viewed) << got;
  EXPECT_EQ(took.look_ahead_reads, look_ahead_reads) << got;
  EXPECT_EQ(took.cache_questions, cache_questions) << got;
  EXPECT_EQ(took.hole_lookups, hole_lookups) << got;
}

// Views, pages and the page cache. Each file below is sparse and has no scripted hole: it is
// asked where its first hole lies once, and told at its end.
TEST(ScriptedViews, ShareAFileBetweenViewsAndReadsByThePagesItIsHeldIn) {
  const Row rows[] = {
      // Off 2 MiB and off a page: views at 0, 4, ... 252 MiB, the last 3.5 MiB and 100 bytes,
      // each 2 faults. The cache asked at the views at 0 (to 64 MiB), 36 (to 100), 72, 108,
      // 144, 180, and 216 (to the end: its last page, part of one, counted whole).
      {"in pages of 2 MiB", 511 * mib / 2 + 100, pages("L"), false, 64, 511 * mib / 2 + 100, 0, 7,
       1},
      // 4 faults a view, cheap: as in pages of 2 MiB, to 256 MiB.
      {"in pages of 1 MiB", 256 * mib, pages("m"), false, 64, 256 * mib, 0, 7, 1},
      // 2 + 4 faults a view, as many as may be.
      {"in pages of 1 MiB and 512 KiB by turns", 256 * mib, pages("mh"), false, 64, 256 * mib, 0, 7,
       1},
      // 128 faults in the first view; reads from 4 to 6, trials of 2 MiB at 6, 12, 22, 40, 74,
      // 140 and 270 MiB, reads after them for 4, 8, 16, 32, 64, 128 and 256 MiB, the last to
      // the end. The first view alone asks the cache.
      {"in small pages", 512 * mib, pages("s"), false, 8, 18 * mib, 0, 1, 1},
      // The stretch stays at 256 MiB: after the trial at 528, reads to 786 and a trial there
      // (doubling on, they would go to 1042, past the end). The least size that holds that
      // trial whole.
      {"in small pages, 788 MiB", 788 * mib, pages("s"), false, 10, 22 * mib, 0, 1, 1},
      // Dear views at 0, 6 and 12 (reads to 6, 12, 22); the trial at 22 cheap; then views from
      // 24 to the end, 58 of 4 MiB. The cache asked at 0 (to 64), 36 (to 100), 72, 108, 144,
      // 180 and 216 (to the end).
      {"in small pages to 16 MiB, then large", 256 * mib, pages("8s120L"), false, 62, 242 * mib, 0,
       7, 1},
      // Dear views at 0, 6, 12, 22 and 40 (reads to 6, 12, 22, 40, 74); the trial at 74 cheap,
      // views at 76, 80, ... 124, then one at 128 dear: reads to 134; trials at 134, 140, 150
      // and 168 dear (reads to 140, 150, 168, 202), the one at 202 cheap; views at 204, 208, ...
      // 252. The cache asked at 0 (to 64), 76 (to 140), 112 (to 176) and 204 (to the end).
      {"in small and large pages by turns, 64 MiB each", 256 * mib, pages("32s32L"), false, 38,
       132 * mib, 0, 4, 1},
      // Dear views at 0, 6 and 12 (reads to 6, 12, 22), the trial at 22 cheap, then views from
      // 24 to the end, 26 of 4 MiB. The cache asked at 0 (to 64), 36 (to 100) and 72 (to the
      // end).
      {"written in 4 KiB writes to 20 MiB", 128 * mib, pages("10s54L"), false, 30, 114 * mib, 0, 3,
       1},
  };
  for (const Row &row : rows) judge(row);
}

// The look ahead, by what the page cache holds of a file of 41 MiB in pages of 2 MiB, sparse:
// views at 0, 4, ... 40 MiB (the last 1 MiB), looks to 32, 36, 40 MiB, then to the end.
TEST(ScriptedViews, LookAheadOnlyByReadsOfWhatTheCacheHolds) {
  const std::size_t size = 41 * mib;
  const Row rows[] = {
      // Asked at 0 to the end, all held.
      {"held whole", size, pages("L"), false, 11, size, 0, 1, 1},
      // At 0: not all to the end, all to 32 MiB (2 questions); at 4, likewise to 36; at 8 none
      // from 36: mincore finds 36 not held, so it is asked again; reads at 12, 14, ... 34.
      // Asked once at each view from 12 on, of none held.
      {"held to 36 MiB", size, pages("L", "18+3-"), false, 11, size, 12, 13, 1},
      // At 0, 4, 8: 2 questions each, not all held to the look's end; reads at 4, 6, ... 18.
      // One question at each later view.
      {"held to 20 MiB", size, pages("L", "10+11-"), false, 11, size, 8, 14, 1},
      // The same, reads at 4, 6, 8.
      {"held to 10 MiB", size, pages("L", "5+16-"), false, 11, size, 3, 14, 1},
      // At 0, 4, 8: 2 questions each, 12 to 16 MiB lacking; reads at 4, 6, 8, 10, up to the
      // first page not held. At 12, one, the look's stretch to the end less 4 MiB: reads at 16,
      // 18, ... 40. At 16, held to the end: no question after.
      {"held but for 12 to 16 MiB", size, pages("L", "6+2-13+"), false, 11, size, 17, 8, 1},
      // A question at each view, of none held, which mincore agrees with; no read.
      {"held not at all", size, pages("L", "-"), false, 11, size, 0, 11, 1},
      // As overlayfs answers: none held, of a file that mincore finds held; asked once.
      // Reads at 4, 6, ... 30 from the first view, 32 and 34 from the second, 36 and 38 from
      // the third, 40 from the fourth.
      {"held whole, the cache saying none is", size, pages("L", "+", Script::Cache::says_none),
       false, 11, size, 19, 1, 1},
      // Asked once, on an older kernel: a byte each 2 MiB read from 4 MiB to the end.
      {"held whole, the cache not told, 256 MiB", 256 * mib,
       pages("L", "+", Script::Cache::unknown), false, 64, 256 * mib, 126, 1, 1},
  };
  for (const Row &row : rows) judge(row);
}

// The holes of a sparse file, in pages of 2 MiB, held whole: the first view asks the page
// cache once.
TEST(ScriptedViews, ReadTheHolesOfASparseFileAndViewItsData) {
  const Row rows[] = {
      // A hole at 0 up to 5 MiB: a view at 0; at 4, 1 MiB of data: the data resumes at 8, read
      // from 4; at 8, no hole after: views at 8, 12, 16, 20.
      {"a hole from off a boundary to one", 24 * mib, holes({{5, 8}}), false, 5, 20 * mib, 0, 1, 3},
      // A view at 0; at 4 a hole, data at 9: read to 8; at 8 a hole, data at 9: read to 10;
      // views at 10, 14, 18, 22 (2 MiB).
      {"a hole from a boundary to off one", 24 * mib, holes({{4, 9}}), false, 5, 18 * mib, 0, 1, 6},
      // A view at 0; at 4 a hole, data at 5: read to 6; at 6 a hole, data at 9: read to 8; at 8
      // likewise: read to 10; views at 10, 14, 18, 22.
      {"1 MiB of data between holes off the boundaries", 24 * mib, holes({{4, 5}, {6, 9}}), false,
       5, 18 * mib, 0, 1, 8},
      // A hole at 1, data at 8: read to 8; views at 8 and 12.
      {"1 MiB of data, then a hole to 8 MiB", 16 * mib, holes({{1, 8}}), false, 2, 8 * mib, 0, 1,
       3},
      // A hole at 3: a view of 2 MiB at 0; at 2, data at 6: read to 6; views at 6, 10, 14 (2).
      {"a hole 3 MiB on", 16 * mib, holes({{3, 6}}), false, 4, 12 * mib, 0, 1, 3},
      // A hole at 6: views at 0 and 4 (2 MiB); at 6 no data after: read to the end.
      {"a hole to the end", 16 * mib, holes({{6, 16}}), false, 2, 6 * mib, 0, 1, 3},
      // Written whole, never asked: views at 0, 4, 8, 12.
      {"no hole", 16 * mib, holes({}), true, 4, 16 * mib, 0, 1, 0},
  };
  for (const Row &row : rows) judge(row);
}

// Files whose ends lie off 2 MiB, written whole: never asked where holes are; the first view
// asks the page cache of the whole, its last page counted whole.
TEST(ScriptedViews, ViewFilesWhoseEndsLieOff2MiB) {
  const Row rows[] = {
      // Views of 4 MiB, 4 MiB and 100 bytes.
      {"8 MiB and 100 bytes", 8 * mib + 100, pages("L"), true, 3, 8 * mib + 100, 0, 1, 0},
      // One view, less than 2 MiB: not judged.
      {"1 MiB and 100 bytes", mib + 100, pages("s"), true, 1, mib + 100, 0, 1, 0},
      // One view of 4 MiB and 2 MiB less 100 bytes.
      {"6 MiB less 100 bytes", 6 * mib - 100, pages("L"), true, 2, 6 * mib - 100, 0, 1, 0},
      // A dear view of 4 MiB, reads to 6, a dear trial of 2 MiB, then reads to the end.
      {"8 MiB and 100 bytes in small pages", 8 * mib + 100, pages("s"), true, 2, 6 * mib, 0, 1, 0},
  };
  for (const Row &row : rows) judge(row);
}

}  // namespace
