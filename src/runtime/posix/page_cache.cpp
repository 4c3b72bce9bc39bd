// From the disk, the kernel reads a file ahead in batches, each started when the reader
// touches a page marked in the one before, which the scan reaches only after all before it:
// meanwhile the disk has nothing to do. So what the page cache already holds after each view
// is touched when the view is lent, a byte each large page, and the next batch starts at once.
// Where the cache holds all of that stretch, nothing of it is to come from the disk and there
// is no look. Measurements: doc/performance.md, "What the views do and why".

#include "page_cache.h"

#include "mapping.h"
#include "system_calls.h"
#include "views.h"

#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// How far from a view's start the look reaches: from the disk it halved the disk's idle time.
constexpr off_t reach = 32 << 20;

// How far past a look's reach the cache is asked at once: a file it holds whole is asked of
// every eighth view, not of each.
constexpr off_t asked_ahead = reach;

constexpr off_t large_page = static_cast<off_t>(views::large_page);

int file = -1;
off_t file_size = 0;
off_t looked = 0;          // where the look goes on
off_t held_to = 0;         // the page cache was found to hold the file up to here
bool cache_blind = false;  // cachestat answers nothing true of this file

// Whether the page that holds the file's byte `at` is in the page cache.
bool page_held(off_t at) {
  const uint8_t *byte = mapping::bytes_at(at, 1);
  unsigned char held = 0;
  return byte != nullptr && mincore(const_cast<uint8_t *>(byte), 1, &held) == 0 && (held & 1) != 0;
}

// Touches what the page cache holds of the file from `from` to `to`, a byte each large page,
// where the readahead marks lie, up to the first page not yet read in, which a touch would
// wait for. A touch is a one-byte read, not a load from the mapping: a file cut short
// meanwhile makes it come back short instead of faulting, and none of the stretch is mapped in.
void touch_what_is_read_ahead(off_t from, off_t to) {
  off_t at = looked > from ? looked : from;
  at = (at + large_page - 1) / large_page * large_page;
  for (; at < to; at += large_page) {
    if (!page_held(at)) return;
    char byte;
    if (pread(file, &byte, 1, at) != 1) return;
    looked = at + large_page;
  }
}

// How many of the file's `length` bytes from `from` the page cache holds, or -1 where it
// cannot be asked. Asked of each view's stretch, not once of the whole file: the kernel counts
// the pages one by one, 10 ms a GiB of small ones. Asked with cachestat(2), of Linux 6.5,
// which the C library does not wrap yet.
int64_t cached_bytes(off_t from, off_t length) {
  struct {
    uint64_t offset, length;
  } range{static_cast<uint64_t>(from), static_cast<uint64_t>(length)};
  struct {
    uint64_t cached, dirty, writeback, evicted, recently_evicted;  // pages
  } state{};
  if (syscall(system_calls::cachestat, file, &range, &state, 0) != 0) return -1;
  const uint64_t bytes = state.cached * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return bytes < static_cast<uint64_t>(length) ? static_cast<int64_t>(bytes) : length;
}

// Whether the page cache holds the file from `from` to `to`, as far as it was found to. What
// it was found to hold is taken to stay: were some of it dropped meanwhile, a view would only
// miss its look. A file the cache cannot be asked of (an older kernel), or that it answers
// none held of where mincore finds some (overlayfs asks the overlay's own file), is not asked
// again, and always takes its look.
bool held(off_t from, off_t to) {
  if (held_to >= to) return true;
  if (cache_blind) return false;
  const off_t asked = held_to > from ? held_to : from;
  const off_t further = to + asked_ahead < file_size ? to + asked_ahead : file_size;
  const int64_t cached = cached_bytes(asked, further - asked);
  if (cached == further - asked) {
    held_to = further;
    return true;
  }
  if (cached <= 0) {
    cache_blind = cached < 0 || page_held(asked);
    return false;
  }
  if (further == to || cached_bytes(asked, to - asked) < to - asked) return false;
  held_to = to;
  return true;
}

}  // namespace

namespace page_cache {

void begin(int fd, off_t size) {
  file = fd;
  file_size = size;
  looked = held_to = 0;
  cache_blind = false;
}

void look_ahead(off_t view_start, off_t view_end) {
  const off_t to = file_size - view_start < reach ? file_size : view_start + reach;
  if (!held(view_start, to)) touch_what_is_read_ahead(view_end, to);
}

}  // namespace page_cache
