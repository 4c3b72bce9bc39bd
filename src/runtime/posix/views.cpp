// Which stretches of a file are lent as views and which are read. A view pays only where the
// page cache holds the file in large pages, which a fault maps whole; in small ones (a file
// written in small writes, or copied) a view faults each 64 KiB, dearer than a read's copy.
// So each view is judged by the page faults its bytes took, and after a dear one the file is
// read for a stretch, then tried in a view again; the stretch doubles while views stay dear.
// The views run up to the size the file had when it opened; reads go on from there, so a
// file that grows is read to its end. Measurements: doc/performance.md, "What the views do
// and why".

#include "views.h"

#include "../os.h"
#include "guard.h"
#include "holes.h"
#include "mapping.h"
#include "page_cache.h"
#include "platform.h"

#include <errno.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// On a device, a view's dots go out in one write, as a read block's do.
static_assert(views::window_size / 101 + 1 <= platform::output_buffer_size,
              "the output buffer holds the dots of a view");

constexpr off_t large_page = static_cast<off_t>(views::large_page);

// Smaller files are read: below 64 KiB a view and a read cannot be told apart.
constexpr off_t smallest_lent = 64 << 10;

// Page faults per large page that a view may take and still beat a read.
constexpr long cheap_faults = 3;

// Reads after a dear view, doubling to the longest: trials cost a file held small under 1%.
// The first is a trial's own length, so that where a file's small pages give way to large
// ones (as cat's readahead leaves them), views take over soon after.
constexpr off_t first_stretch = 2 << 20;
constexpr off_t longest_stretch = 256 << 20;

constexpr os::View no_view{nullptr, 0};

// A view's take, its large pages faulted in first, a load each, and then its work: the scan
// then finds every page of the view mapped, and its prefetches run on across them, where a
// fault in the midst of the scan finds none of the next page asked for. Views alone over 1 GiB
// in large pages: 0.0279 s against 0.0283 s on ext4, 0.0300 s against 0.0303 s on XFS.
// (madvise(MADV_POPULATE_READ) mapped them in as fast on ext4, and on XFS took 0.0353 s.)
struct Take {
  const uint8_t *bytes;
  size_t size;
  void (*work)(void *);
  void *context;
};

void fault_in_then_work(void *context) {
  const Take &take = *static_cast<const Take *>(context);
  for (size_t at = 0; at < take.size; at += views::large_page)
    static_cast<void>(*static_cast<const volatile uint8_t *>(take.bytes + at));
  take.work(take.context);
}

struct Lending {
  int fd = -1;     // the file whose views are lent, or -1
  off_t size = 0;  // its size at open, where the views end
  off_t next = 0;  // where the next view starts
  os::View view = no_view;
  off_t view_start = 0;
  long faults = 0;       // page faults taken while the view's bytes were taken
  bool reading = false;  // the file is being read, `next` on, to `reading_to`, not viewed
  off_t reading_to = 0;
  bool trying = false;            // views are to be tried again when the reading ends
  off_t stretch = first_stretch;  // how far to read after the next dear view
};

Lending lending;

// A file whose read position could not be moved to where the views stopped, and why: reads
// from wherever it was left would count bytes again or leave some out, so they fail instead.
struct LostPosition {
  int fd = -1;
  int error = 0;
};

LostPosition lost;

// Moves the read position to `to`, where reads are to go on.
void move_reads_to(off_t to) {
  if (lseek(lending.fd, to, SEEK_SET) < 0) lost = LostPosition{lending.fd, errno};
}

// The page faults the program has taken, asked of its one thread where the system can: for
// the whole process the kernel also sums its processor time under a lock.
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

void release_view() {
  if (lending.view.bytes != nullptr) mapping::give_back(lending.view.bytes, lending.view.size);
  lending.view = no_view;
}

// Has reads take over from `next` to `to`.
void read_to(off_t to) {
  lending.reading = true;
  lending.reading_to = to;
  move_reads_to(lending.next);
}

// After a view whose faults cost more than a read of it would have, reads take over for a
// stretch from where it ended. Not judged: a view too short to tell. The faults are those of
// the takes alone, not the program's first touches of its own buffers, which in the first
// views outnumber a view's own faults on large pages.
void judge_view() {
  const long pages = static_cast<long>(lending.view.size / views::large_page);
  if (pages == 0) return;
  if (lending.faults <= pages * cheap_faults) {
    lending.stretch = first_stretch;
    return;
  }
  read_to(lending.next + lending.stretch);
  lending.trying = true;
  if (lending.stretch < longest_stretch) lending.stretch *= 2;
}

void end_lending() {
  release_view();
  mapping::unmap();
  lending.fd = -1;
}

// Ends the lending; reads go on from `resume`.
void stop_lending(off_t resume) {
  move_reads_to(resume);
  end_lending();
}

}  // namespace

namespace views {

void offer(int fd, const struct stat &status) {
  if (lending.fd >= 0 || !S_ISREG(status.st_mode) || status.st_size < smallest_lent) return;
  lending = Lending{};
  lending.fd = fd;
  lending.size = status.st_size;
  holes::begin(fd, status);
  page_cache::begin(fd, status.st_size);
}

void note_read(int fd, ptrdiff_t got) {
  if (fd == lending.fd && lending.reading && got > 0) lending.next += got;
}

int position_lost(int fd) { return fd == lost.fd ? lost.error : 0; }

void withdraw(int fd) {
  if (fd == lending.fd) end_lending();
  if (fd == lost.fd) lost = LostPosition{};
}

}  // namespace views

namespace os {

View next_view(Handle handle) {
  if (handle != lending.fd) return no_view;
  if (lending.view.bytes != nullptr) judge_view();
  release_view();
  if (lending.reading) {
    if (lending.next < lending.reading_to) return no_view;
    lending.reading = false;
  }
  // Views start on large pages' boundaries, so that those pages lie whole under them; a read
  // stretch cut short by the file meets its end some other place.
  if (lending.next >= lending.size || lending.next % large_page != 0 || !guard::ready() ||
      !mapping::map_whole(handle, lending.size)) {
    stop_lending(lending.next);
    return no_view;
  }
  // The view after a stretch of reads that a dear view began is a trial, as short as can be
  // judged: where the pages are still small, it costs the least, and it takes no look ahead,
  // which would be lost.
  const bool trial = lending.trying;
  const off_t left = lending.size - lending.next;
  const off_t most = trial ? large_page : static_cast<off_t>(views::window_size);
  off_t reads_to = 0;
  const off_t viewed = holes::viewable(lending.next, left < most ? left : most, reads_to);
  if (viewed == 0) {  // a hole, read
    read_to(reads_to);
    return no_view;
  }
  const uint8_t *bytes = mapping::bytes_at(lending.next, viewed);
  if (bytes == nullptr) {
    stop_lending(lending.next);
    return no_view;
  }
  lending.trying = false;
  lending.view = View{bytes, static_cast<size_t>(viewed)};
  lending.view_start = lending.next;
  lending.next += viewed;
  if (!trial) page_cache::look_ahead(lending.view_start, lending.next);
  lending.faults = 0;
  return lending.view;
}

bool take_from_view(Handle handle, size_t taken, void (*work)(void *), void *context) {
  if (handle != lending.fd || lending.view.bytes == nullptr) {
    work(context);
    return true;
  }
  Take take{lending.view.bytes, lending.view.size, work, context};
  const long faults = faults_so_far();
  if (guard::run(lending.view.bytes, lending.view.size, fault_in_then_work, &take)) {
    lending.faults += faults_so_far() - faults;
    // A file cut short inside the view's last page does not fault: the page stays, its bytes
    // past the new end read as zeros. What was taken then does not count either.
    struct stat status;
    if (fstat(handle, &status) != 0 ||
        status.st_size >= lending.view_start + static_cast<off_t>(lending.view.size))
      return true;
  }
  stop_lending(lending.view_start + static_cast<off_t>(taken));
  return false;
}

}  // namespace os
