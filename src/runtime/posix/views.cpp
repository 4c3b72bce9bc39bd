// Views of a regular file, lent a window at a time from one read-only mapping of it whole,
// each window's pages given back as the next is lent, so that no more than a view is ever
// mapped in. One mapping rather than one a view spares each view a map and an unmap: on
// 1 GiB from the page cache, 3-4% of a run. The views run up to the size the file had when
// it opened; reads go on from there, so a file that grows is read to its end as ever.
//
// A file cut short under a view turns the next touch of a vanished page into SIGBUS. Bytes
// are taken from a view only inside take_from_view, which sets a return point first; the
// handler jumps back there when the fault lies in the view, and does nothing else. The work
// it leaves only reads memory, so nothing is left half done, and reads go on from the first
// byte not yet accounted for: they meet the new end, as they would have without the view. A
// cut that leaves the view's pages in place is found by the file's size after the work.
//
// From the disk, the kernel reads a file ahead in batches, each started when the reader
// touches a page marked in the one before; the scan reaches the mark only after it has gone
// through what lies before it, and meanwhile the disk has nothing to do. So the stretch after
// each view that the page cache already holds is touched, a byte each 2 MiB, when the view is
// lent: the next batch starts at once. Where the page cache holds all of that stretch,
// nothing of it is to come from the disk, and the view gets no such look.
//
// The mapping starts on a 2 MiB boundary, as the views' offsets do, whatever the filesystem
// would place it at (overlayfs places it anywhere): so a large page of the page cache maps at
// one fault, and the kernel's fault-around, which maps pages near a fault within the same
// 2 MiB, never maps any outside the view, whose pages alone are given back.
//
// A file the address space cannot hold in one mapping, as a 32-bit one cannot hold a file past
// 4 GiB, is read: its size is never cut down to what a mapping can count.
//
// A hole of a sparse file is read, not viewed: a fault in a hole of a file on tmpfs fills it
// with a page of memory, which stays the file's, where a read of it takes none. Where the
// holes lie is asked of a file with fewer blocks than bytes, once an extent (SEEK_HOLE,
// SEEK_DATA).
//
// A view pays only where the page cache holds the file in large pages (folios), which a fault
// maps whole: as the views' own reads from the disk leave it, or a large writer. A file
// written in small writes, or copied, is held in small ones, which a view maps at a fault
// each 64 KiB, and those faults cost more than the copy a read makes. So the faults taken
// while each view's bytes were taken are counted, and after one that took too many the file
// is read for a stretch, then tried in a view again. The stretch doubles while the views stay
// dear: a file held small throughout pays for few of them, and one held partly small, partly
// large, is viewed where it is large.

#include "views.h"

#include "../os.h"

#include <setjmp.h>
#include <signal.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// How far from a view's start the file is looked at for pages already read, to be touched,
// and the stride of the look: the page cache's largest pages, where readahead marks lie. From
// the disk, on 1 GiB, the disk stood idle a sixth of the time without it and a twelfth with
// it; looks of 20 to 64 MiB came out alike.
constexpr off_t lookahead = 32 << 20;
constexpr off_t mark_stride = 2 << 20;

// How far past a view's look the page cache is asked at once whether it holds the file, so
// that a file it holds whole is asked of every eighth view, not of each: a question cost
// about 3 us, 1.3% of a run from the cache.
constexpr off_t asked_ahead = lookahead;

// Smaller files are read: from 64 KiB up a view is clearly faster than a read into the
// buffer, whose pages the read must first fault in; below, the two cannot be told apart.
constexpr off_t smallest_lent = 64 << 10;

// Page faults per 2 MiB, the largest page, that a view may take and still beat a read. On
// 1 GiB from the page cache, held in pages of 1 or 2 MiB (a fault per MiB or half that) views
// took 0.9x cat and reads 1.15x; in pages of 512 KiB (two faults a MiB) views 1.19x, reads
// 1.12x; in pages of 64 KiB or less (16 faults a MiB) views 1.6x to 1.8x, reads 1.1x.
constexpr long cheap_faults = 3;
constexpr size_t judged_bytes = 2 << 20;

// The first stretch read after a dear view, and the longest it doubles to. A view of small
// pages costs about 0.8x cat's time for it more than a read, so a trial view of 2 MiB in each
// 256 MiB costs a file held small throughout well under 1%.
constexpr off_t first_stretch = 16 << 20;
constexpr off_t longest_stretch = 256 << 20;

// `value` as a To, in `into`, where To holds it exactly; false where it does not. A file's
// sizes and offsets (off_t, 64 bits on every build) and lengths in memory (size_t, 32 bits on
// a 32-bit machine) pass from one to the other only through here: a cast would wrap a size
// past 4 GiB without a word.
template <typename To, typename From> bool narrow(From value, To &into) {
  into = static_cast<To>(value);
  return static_cast<From>(into) == value && (into < To{}) == (value < From{});
}

struct Lending {
  int fd = -1;                 // the file whose views are lent, or -1
  off_t size = 0;              // its size at open, where the views end
  off_t next = 0;              // where the next view starts
  uint8_t *mapping = nullptr;  // the file mapped whole, to `size`, once a view is asked for
  size_t mapped = 0;           // `size`, as the mapping counts it
  const uint8_t *view = nullptr;
  size_t view_size = 0;
  off_t view_start = 0;
  off_t looked = 0;      // where the look ahead goes on
  off_t held_to = 0;     // the page cache was found to hold the file up to here
  long faults = 0;       // page faults taken while the view's bytes were taken
  bool reading = false;  // the file is being read, `next` on, to `reading_to`, not viewed
  off_t reading_to = 0;
  bool trying = false;            // views are to be tried again when the reading ends
  off_t stretch = first_stretch;  // how far to read after the next dear view
  off_t data_to = 0;              // the file holds data, no hole, from `next` to here
  bool cache_blind = false;       // cachestat answers nothing true of this file
};

Lending lending;

sigjmp_buf fault_return;
volatile sig_atomic_t taking = 0;  // bytes of the view are being taken

void on_bus_error(int signal, siginfo_t *info, void *) {
  const uint8_t *at = static_cast<const uint8_t *>(info->si_addr);
  if (taking != 0 && info->si_code == BUS_ADRERR && at >= lending.view &&
      at < lending.view + lending.view_size)
    siglongjmp(fault_return, 1);
  // Not a view's fault: let it end the process, as it would have without the handler.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

bool guard_installed() {
  static bool installed = false;
  if (!installed) {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    // Not deferred: a jump out of the handler leaves SIGBUS unblocked for the next fault,
    // without the cost of saving the signal mask at every return point.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    installed = sigaction(SIGBUS, &action, nullptr) == 0;
  }
  return installed;
}

// Gives back the view's pages: the next touch of them would map them in again.
void release_view() {
  if (lending.view != nullptr)
    madvise(const_cast<uint8_t *>(lending.view), lending.view_size, MADV_DONTNEED);
  lending.view = nullptr;
  lending.view_size = 0;
}

void unmap() {
  release_view();
  if (lending.mapping != nullptr) munmap(lending.mapping, lending.mapped);
  lending.mapping = nullptr;
}

// Whether the page that holds the file's byte `at` is in the page cache.
bool page_held(off_t at) {
  unsigned char held = 0;
  size_t offset;
  return narrow(at, offset) && offset < lending.mapped &&
         mincore(lending.mapping + offset, 1, &held) == 0 && (held & 1) != 0;
}

// Touches what the page cache holds of the file after the view, to `end`, a byte each
// `mark_stride`, up to the first page not yet read in (mincore), which a touch would wait
// for. A touch is a one-byte read, not a load from the mapping: a file cut short meanwhile
// makes it come back short instead of faulting.
void touch_what_is_read_ahead(off_t end) {
  off_t at = lending.looked > lending.next ? lending.looked : lending.next;
  at = (at + mark_stride - 1) / mark_stride * mark_stride;
  for (; at < end; at += mark_stride) {
    if (!page_held(at)) return;
    char byte;
    if (pread(lending.fd, &byte, 1, at) != 1) return;
    lending.looked = at + mark_stride;
  }
}

// How many of the file's `length` bytes from `from` the page cache holds, or -1 where it
// cannot be asked. All of them held, nothing of them is to come from the disk and a look
// ahead would only cost time (about 2% of a run from the cache). Asked of each view's
// stretch, not once of the whole file: the kernel counts the pages one by one, and a file
// held in small ones takes it 10 ms a GiB, as much again as a run's margin. Asked with
// cachestat(2), of Linux 6.5, which the C library does not wrap yet.
int64_t cached_bytes(int fd, off_t from, off_t length) {
  struct {
    uint64_t offset, length;
  } range{static_cast<uint64_t>(from), static_cast<uint64_t>(length)};
  struct {
    uint64_t cached, dirty, writeback, evicted, recently_evicted;  // pages
  } state{};
  constexpr long cachestat = 451;  // the same on every Linux architecture
  if (syscall(cachestat, fd, &range, &state, 0) != 0) return -1;
  const uint64_t bytes = state.cached * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return bytes < static_cast<uint64_t>(length) ? static_cast<int64_t>(bytes) : length;
}

// Whether the page cache holds the file from `from` to `to`, as far as it was found to. What
// it was found to hold is taken to stay: were some of it dropped meanwhile, a view would
// only miss its look ahead. A file the cache cannot be asked of, as cachestat cannot on an
// older kernel, or answers none of it held where it is (overlayfs, which asks the overlay's
// own file, never read), is not asked again: its look ahead is taken, a read of a byte each
// 2 MiB that the cache holds.
bool held(int fd, off_t from, off_t to) {
  if (lending.held_to >= to) return true;
  if (lending.cache_blind) return false;
  const off_t asked = lending.held_to > from ? lending.held_to : from;
  const off_t further = to + asked_ahead < lending.size ? to + asked_ahead : lending.size;
  const int64_t cached = cached_bytes(fd, asked, further - asked);
  if (cached == further - asked) {
    lending.held_to = further;
    return true;
  }
  if (cached <= 0) {
    lending.cache_blind = cached < 0 || page_held(asked);
    return false;
  }
  if (further == to || cached_bytes(fd, asked, to - asked) < to - asked) return false;
  lending.held_to = to;
  return true;
}

// The page faults the program has taken, asked of its one thread where the system can: for the
// whole process the kernel also sums its processor time under a lock, and a run from large
// pages spent 1.7-2.3% of its time in getrusage, against 0.8-1.1% (`perf record`).
long faults_so_far() {
#ifdef RUSAGE_THREAD
  constexpr int who = RUSAGE_THREAD;
#else
  constexpr int who = RUSAGE_SELF;
#endif
  struct rusage usage;
  if (getrusage(who, &usage) != 0) return 0;
  return usage.ru_minflt + usage.ru_majflt;
}

// Has reads take over from `next` to `to`.
void read_to(off_t to) {
  lending.reading = true;
  lending.reading_to = to;
  lseek(lending.fd, lending.next, SEEK_SET);
}

// How many bytes from `next` on, up to `most`, a view may take: the data before the first
// hole, to the 2 MiB boundary before it. Where a hole begins in the first 2 MiB, none: the file
// is read from `next` to the boundary before its data goes on after the hole, or to the next.
off_t viewable(off_t most) {
  if (lending.data_to <= lending.next) {
    const off_t hole = lseek(lending.fd, lending.next, SEEK_HOLE);
    lending.data_to = hole < 0 ? lending.size : hole;  // where holes are not told, none
  }
  const off_t data = lending.data_to - lending.next, part = static_cast<off_t>(judged_bytes);
  if (data >= most) return most;
  if (data >= part) return data / part * part;
  const off_t resumes = lseek(lending.fd, lending.data_to, SEEK_DATA);
  const off_t boundary = (resumes < 0 ? lending.size : resumes) / part * part;
  read_to(boundary > lending.next ? boundary : lending.next + part);
  return 0;
}

// After a view whose faults cost more than a read of it would have, reads take over for a
// stretch from where it ended. Not judged: a view too short to tell. The faults are those of
// the takes alone, not the program's first touches of its own buffers, which in the first
// views outnumber a view's own faults on large pages.
void judge_view() {
  const long parts = static_cast<long>(lending.view_size / judged_bytes);
  if (parts == 0) return;
  if (lending.faults <= parts * cheap_faults) {
    lending.stretch = first_stretch;
    return;
  }
  read_to(lending.next + lending.stretch);
  lending.trying = true;
  if (lending.stretch < longest_stretch) lending.stretch *= 2;
}

// Ends the lending; reads go on from `resume`.
void stop_lending(off_t resume) {
  unmap();
  lseek(lending.fd, resume, SEEK_SET);
  lending.fd = -1;
}

}  // namespace

namespace views {

void offer(int fd, const struct stat &status) {
  if (lending.fd >= 0 || !S_ISREG(status.st_mode) || status.st_size < smallest_lent) return;
  lending = Lending{};
  lending.fd = fd;
  lending.size = status.st_size;
  // A file whose blocks hold all its bytes has no hole to look for: on tmpfs the look walks
  // the file's pages one by one, 16 ms for a GiB in small ones.
  if (status.st_blocks * 512 >= status.st_size) lending.data_to = status.st_size;
}

void note_read(int fd, ptrdiff_t got) {
  if (fd == lending.fd && lending.reading && got > 0) lending.next += got;
}

void withdraw(int fd) {
  if (fd != lending.fd) return;
  unmap();
  lending.fd = -1;
}

// An address range of 2 MiB more is reserved, the file mapped over it where the boundary
// falls, and the rest given back.
void *map_on_a_boundary(int fd, size_t size) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  if (size > SIZE_MAX - judged_bytes - page) return MAP_FAILED;  // more than memory can count
  const size_t span = (size + page - 1) & ~(page - 1), reserved_size = span + judged_bytes;
  void *reserved =
      mmap(nullptr, reserved_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) return MAP_FAILED;
  const uintptr_t low = reinterpret_cast<uintptr_t>(reserved), high = low + reserved_size;
  const uintptr_t start = (low + judged_bytes - 1) & ~(uintptr_t{judged_bytes} - 1);
  void *map =
      mmap(reinterpret_cast<void *>(start), span, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
  if (map == MAP_FAILED) {
    munmap(reserved, reserved_size);
    return MAP_FAILED;
  }
  if (start > low) munmap(reserved, start - low);
  if (high > start + span) munmap(reinterpret_cast<void *>(start + span), high - start - span);
  return map;
}

}  // namespace views

namespace os {

View next_view(Handle handle) {
  if (handle != lending.fd) return View{nullptr, 0};
  if (lending.view != nullptr) judge_view();
  release_view();
  if (lending.reading) {
    if (lending.next < lending.reading_to) return View{nullptr, 0};
    lending.reading = false;
  }
  // Views start on the page cache's largest pages, so that those lie whole under them; a read
  // stretch cut short by the file meets its end some other place.
  if (lending.next >= lending.size || lending.next % static_cast<off_t>(judged_bytes) != 0 ||
      !guard_installed()) {
    stop_lending(lending.next);
    return View{nullptr, 0};
  }
  if (lending.mapping == nullptr) {
    // A file whose size the address space cannot count, or cannot hold at once, is read.
    void *map = narrow(lending.size, lending.mapped)
                    ? views::map_on_a_boundary(handle, lending.mapped)
                    : MAP_FAILED;
    if (map == MAP_FAILED) {
      stop_lending(lending.next);
      return View{nullptr, 0};
    }
    lending.mapping = static_cast<uint8_t *>(map);
    // Pages of 2 MiB where the kernel has them: a fault maps 2 MiB at once, and from the disk
    // it reads ahead in 2 MiB folios, which the next run then maps whole. A sequential hint
    // instead was slower from the page cache, and from the disk left small folios behind.
    madvise(lending.mapping, lending.mapped, MADV_HUGEPAGE);
  }
  // The view after a stretch of reads that a dear view began is a trial, as short as can be
  // judged: where the pages are still small, it costs the least, and it takes no look ahead,
  // which would be lost.
  const bool trial = lending.trying;
  const off_t left = lending.size - lending.next;
  const off_t most =
      trial ? static_cast<off_t>(judged_bytes) : static_cast<off_t>(views::window_size);
  const off_t viewed = viewable(left < most ? left : most);
  if (viewed == 0) return View{nullptr, 0};  // a hole, read
  // Both lie inside the mapping, which the address space counts whole.
  size_t size, start;
  if (!narrow(viewed, size) || !narrow(lending.next, start)) {
    stop_lending(lending.next);
    return View{nullptr, 0};
  }
  lending.trying = false;
  const off_t reach = left < lookahead ? left : lookahead;
  const bool looking = !trial && !held(handle, lending.next, lending.next + reach);
  lending.view = lending.mapping + start;
  lending.view_size = size;
  lending.view_start = lending.next;
  lending.next += viewed;
  if (looking) touch_what_is_read_ahead(lending.view_start + reach);
  lending.faults = 0;
  return View{lending.view, size};
}

bool take_from_view(Handle handle, size_t taken, void (*work)(void *), void *context) {
  if (handle != lending.fd || lending.view == nullptr) {
    work(context);
    return true;
  }
  if (sigsetjmp(fault_return, 0) == 0) {
    const long faults = faults_so_far();
    taking = 1;
    work(context);
    taking = 0;
    lending.faults += faults_so_far() - faults;
    // A file cut short inside the view's last page does not fault: the page stays, its bytes
    // past the new end read as zeros. What was taken then does not count either.
    struct stat status;
    if (fstat(handle, &status) != 0 ||
        status.st_size >= lending.view_start + static_cast<off_t>(lending.view_size))
      return true;
  }
  taking = 0;
  stop_lending(lending.view_start + static_cast<off_t>(taken));
  return false;
}

}  // namespace os
