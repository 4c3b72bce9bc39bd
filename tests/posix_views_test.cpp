// The library stream on the POSIX back end's mapped views: what it lends, where it reads
// instead, its look ahead, the holes of a sparse file, and a file that is cut short or grows
// while a view of it is lent.

#include "counted_calls.h"
#include "library_file.h"
#include "page_cache_probe.h"
#include "process_probe.h"
#include "runtime/os.h"
#include "runtime/runtime.h"
#include "text_model.h"
#include "views_taken.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Tries at making a case's state before it is left unjudged. A CPU hog leaves the page cache
// as written (beside `stress-ng --cpu 15` the cases took one try each); memory churn does not,
// and no number of tries makes it: the choice itself is judged on scripted accounts
// (views_scripted_test.cpp) on any machine.
constexpr int tries = 4;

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
    EXPECT_EQ(got.characters, text_model::characters_in(c.library.substr(0, c.delivered)))
        << c.name;
    EXPECT_FALSE(got.failed) << c.name;
  }
}

TEST(PosixViews, AFileThatGrowsIsReadOnToItsNewEnd) {
  const std::string text = dos_text(5 * mib), more = dos_text(mib + 5);
  const Library library(text);
  const Reading got = read_through(library, 0, [&] { library.append(more); });
  EXPECT_EQ(got.characters, text_model::characters_in(text) + text_model::characters_in(more));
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
    // What follows the first view depends on the pages the kernel holds it in: the scripted
    // rows judge that (views_scripted_test.cpp).
    const Library library(large);
    const std::vector<std::size_t> views = views_of(library.path(), large);
    EXPECT_FALSE(views.empty()) << "a large file";
    if (!views.empty()) {
      EXPECT_EQ(views.front(), 4 * mib) << "a large file";
    }
  }
  {
    const Library library(small);
    EXPECT_EQ(views_of(library.path(), small), none) << "small enough to read";
  }
  EXPECT_EQ(views_of("/dev/zero", std::string(1, '\0')), none) << "a character device";
  EXPECT_EQ(views_of("/proc/self/status", "N"), none) << "a file whose size says 0";
  std::string fifo = testing::TempDir();
  fifo += (fifo.back() == '/' ? "" : "/") + std::string("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int writer = open(fifo.c_str(), O_RDWR);  // so that the open does not wait
  ASSERT_EQ(write(writer, "x", 1), 1);
  EXPECT_EQ(views_of(fifo, "x"), none) << "a FIFO";
  close(writer);
  unlink(fifo.c_str());
}

// Where the filesystem tells a sparse file's holes as they were written (tmpfs and ext4 do,
// to the page), its holes are read, not viewed, and its data viewed to the 2 MiB boundary before
// a hole and from the one after, as the scripted rows judge it on every filesystem; elsewhere
// that is not judged. In any case every byte delivered is the file's, each once, the file's
// blocks stay as they were (on tmpfs, a hole touched through a view would be filled), and the
// holes are asked of at most twice each view or read. The takes touch none of the views'
// bytes, so each view is judged cheap whatever pages hold it.
TEST(PosixViews, ReadsTheHolesOfASparseFileAndViewsItsData) {
  struct Case {
    const char *name;
    std::size_t size_mib;
    std::vector<Extent> data_mib;
    long views;
    std::size_t viewed_mib;
    long hole_lookups;
  };
  const Case cases[] = {
      // Views at 0, 10, 14, 18, 22; read from 4 to 6, 8 and 10.
      {"1 MiB of data between holes off the boundaries", 24, {{0, 4}, {5, 6}, {9, 24}}, 5, 18, 8},
      // Views at 0 (2 MiB), 6, 10, 14 (2 MiB); read from 2 to 6.
      {"a hole 3 MiB on", 16, {{0, 3}, {6, 16}}, 4, 12, 3},
  };
  const std::string text = dos_text(24 * mib);
  std::string unjudged;
  for (const Case &c : cases) {
    std::string bytes(c.size_mib * mib, '\0');
    std::vector<Extent> data;
    for (const Extent &extent : c.data_mib) {
      data.push_back({extent.from * mib, extent.to * mib});
      bytes.replace(data.back().from, data.back().to - data.back().from, text, data.back().from,
                    data.back().to - data.back().from);
    }
    const Library library(bytes, DataAt{data});
    struct stat before {
    }, after{};
    stat(library.path().c_str(), &before);
    const std::vector<Extent> told = data_extents(library.path());
    const Taken taken = taken_untouched(library.path(), bytes);
    stat(library.path().c_str(), &after);
    EXPECT_EQ(taken.viewed + taken.read, bytes.size()) << c.name;
    EXPECT_LE(taken.hole_lookups, 2 * (taken.views + taken.reads)) << c.name;
    // Fewer where the filesystem had reserved more than it took when it wrote them (ext4).
    EXPECT_LE(after.st_blocks, before.st_blocks) << c.name << ": blocks of the file";
    const auto same = [](const Extent &a, const Extent &b) {
      return a.from == b.from && a.to == b.to;
    };
    if (!std::equal(told.begin(), told.end(), data.begin(), data.end(), same)) {
      unjudged += std::string(" ") + c.name + ": data told at";
      for (const Extent &extent : told)
        unjudged += " " + std::to_string(extent.from) + "-" + std::to_string(extent.to);
      unjudged += ";";
      continue;
    }
    // A file that counts as many blocks as bytes has no holes to look for: XFS counts the
    // blocks it reserves ahead of a writer among them until it gives them back.
    if (before.st_blocks * 512 >= before.st_size) {
      unjudged += std::string(" ") + c.name + ": " + std::to_string(before.st_blocks) +
                  " blocks of 512 bytes;";
      continue;
    }
    EXPECT_EQ(taken.views, c.views) << c.name;
    EXPECT_EQ(taken.viewed, c.viewed_mib * mib) << c.name;
    EXPECT_EQ(taken.hole_lookups, c.hole_lookups) << c.name;
  }
  if (!unjudged.empty()) GTEST_SKIP() << "holes not told as written, not judged:" << unjudged;
}

// When some of the stretch after a view is still to come from the disk, what the page cache
// holds of it is touched as the view is lent, a byte each 2 MiB: by reads, so that none of it
// is mapped in nor can a cut fault there, and never of a page not yet read in, which a touch
// would wait for, or start reading itself; so too where the page cache lacks a stretch in the
// middle. The next view touches only what lies past the last one's look. The views share one
// mapping, on a 2 MiB boundary, which goes when the file closes; the address space reserved
// to place it so is given back at once. The file is not a multiple of 2 MiB, which the kernel
// would itself place on a boundary.
TEST(PosixViews, LooksAheadOfAViewOnlyByReadsOfWhatTheCacheHolds) {
  const std::string text = dos_text(41 * mib);
  const std::size_t page = std::size_t(getpagesize()), pages = text.size() / page;
  // Where the page cache does not tell what it holds, a file held whole is looked ahead of
  // too: 4 to 30 MiB by the first view, to 32, then 32 and 34 by the second.
  const bool told = cache_told();
  struct Case {
    const char *name;
    std::size_t dropped_from, dropped_to;  // the page cache keeps the file but for these bytes
    long first_reads, second_reads;        // reads the look ahead makes as each view is lent
  };
  const Case cases[] = {
      {"held whole", 0, 0, told ? 0 : 14, told ? 0 : 2},
      {"held for 10 MiB", 10 * mib, text.size(), 3, 0},         // 4, 6, 8 MiB
      {"held but for 12 to 16 MiB", 12 * mib, 16 * mib, 4, 0},  // 4, 6, 8, 10 MiB
      {"held not at all", 0, text.size(), 0, 0},
  };
  for (const Case &asked : cases) {
    judged_within(tries, asked.name, [&]() -> std::string {
      const Library library(text);
      // Where the page cache drops nothing (tmpfs), every case is the first.
      const bool dropped = asked.dropped_from == asked.dropped_to ||
                           library.drop(asked.dropped_from, asked.dropped_to);
      const Case &c = dropped ? asked : cases[0];
      if (!dropped)
        std::printf("%s: the page cache here drops nothing; judged as %s\n", asked.name, c.name);
      // Under other programs' load, the kernel may let more of the file go.
      const std::size_t held = pages_held(library.path());
      if (held != pages - (c.dropped_to - c.dropped_from) / page)
        return std::to_string(held) + " pages held of " + std::to_string(pages);
      // The lending's own code costs memory the first time it runs (under an emulator, its
      // translation), so the second lending is the one measured.
      long mapped_in = 0, reads[2] = {};
      for (int lending = 0; lending < 2; ++lending) {
        const std::size_t reserved = reserved_bytes();
        const os::Handle handle = os::open_for_reading(library.path().c_str());
        mapped_in = 0;
        for (long &view_reads : reads) {
          const long resident = resident_kib(), before = look_ahead_reads;
          EXPECT_EQ(os::next_view(handle).size, 4 * mib) << c.name;
          view_reads = look_ahead_reads - before;
          mapped_in = std::max(mapped_in, resident_kib() - resident);
          const std::vector<std::uintptr_t> mappings = mappings_of(library.path());
          EXPECT_EQ(mappings.size(), 1) << c.name << ": mappings with a view lent";
          for (const std::uintptr_t start : mappings)
            EXPECT_EQ(start % (2 * mib), 0) << c.name << ": the mapping's start";
          EXPECT_LE(reserved_bytes(), reserved) << c.name << ": address space kept reserved";
        }
        os::close(handle);
        EXPECT_EQ(mappings_of(library.path()).size(), 0)
            << c.name << ": mappings once it is closed";
        EXPECT_LE(reserved_bytes(), reserved) << c.name << ": address space reserved once closed";
      }
      if (pages_held(library.path()) != held) return "pages of it dropped meanwhile";
      EXPECT_EQ(reads[0], c.first_reads) << c.name << ": reads by lending the first view";
      EXPECT_EQ(reads[1], c.second_reads) << c.name << ": reads by lending the second view";
      // Far less than a view (4 MiB) or a large page (2 MiB): under qemu-user, its own keeping
      // of the mapping takes 240-270 KiB.
      EXPECT_LT(mapped_in, 512) << c.name << ": KiB mapped in by lending a view";
      return std::string();
    });
  }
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
      // comes first, then one of 2 MiB after each stretch read, of 2 MiB doubling: views at 0
      // and 6, 12, 22, 40, 74 MiB, reads after the last to the end (the next would be at 140).
      {"written in 4 KiB writes", text.size(), false, small, 14, 14},
      // Read from 4 MiB, trials at 6 and 12 still in small pages, to 22, where a trial view
      // finds large pages, then viewed to the end: 4 + 3 * 2 + 104 MiB.
      {"written in 4 KiB writes to 20 MiB", 20 * mib, false, small.substr(0, 10) + large.substr(10),
       114, 114},
      {"read in by the program", text.size(), true, large, 128, 128},
  };
  for (const Case &c : cases) {
    judged_within(tries, c.name, [&]() -> std::string {
      const Library library(text, {{c.small_writes_to, 4096}});
      // Where the page cache drops nothing (tmpfs), the file stays as it was written.
      const bool read_in = c.read_in && library.drop(0);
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
      // However it is held, a view found dear is followed by a stretch of reads of 2 MiB or
      // more (or the file's end), and so costs at most its 4 MiB for each 2 MiB read.
      EXPECT_LE(taken.viewed_dear, 2 * taken.read + 4 * mib) << c.name << ", held as " << map;
      // However it is held, the page cache is asked twice a view at most, and a file written
      // whole never where its holes are.
      EXPECT_LE(taken.cache_questions, 2 * taken.views) << c.name << ", held as " << map;
      EXPECT_EQ(taken.hole_lookups, 0) << c.name << ", held as " << map;
      if (!stayed) return "held as " + map + " before, otherwise after";
      // Judged where it is held as it was written, or as small as can be (so under an
      // emulator).
      const bool as_made = map == c.held_as || map == small;
      if (as_made) {
        const Case &as = map == c.held_as ? c : cases[0];
        EXPECT_GE(taken.viewed, as.fewest_viewed * mib) << c.name << ", held as " << map;
        EXPECT_LE(taken.viewed, as.most_viewed * mib) << c.name << ", held as " << map;
      }
      // Read in by the program and held small: so too when a mapping that asks for large
      // pages reads it in, or the kernel had them and the program did not ask. The kernel's
      // large pages come and go with the machine's load, so the two read it in by turns, up to
      // three times, until the program's reading gets them or the mapping's does not.
      std::string by_program = map, by_mapping;
      for (int turn = 0; read_in && by_program != large && turn < 3; ++turn) {
        library.drop(0);
        read_in_by_a_mapping_asking_for_large_pages(library.path());
        by_mapping = page_map(library.path());
        if (by_mapping != large) break;
        library.drop(0);
        taken_from(library.path());
        by_program = page_map(library.path());
      }
      EXPECT_FALSE(read_in && by_program != large && by_mapping == large)
          << "read in by the program, held as " << by_program
          << "; by a mapping asking for them, large";
      // Read in, and held neither way, where not even a mapping asking for large pages gets
      // them (as under an emulator, which reads some in small): judged by that alone.
      if (!as_made && !(read_in && by_mapping != large)) return "held as " + map;
      return std::string();
    });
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
