// Mapped views of a regular file, lent to the text stream in place of reads: the file mapped
// whole (mapping.cpp), lent a window at a time (views.cpp), each window's bytes taken under a
// guard against a file cut short (guard.cpp), the kernel's readahead started ahead of the
// views (page_cache.cpp), the holes of a sparse file read (holes.cpp). Why each is so, and the
// measurements behind it: doc/performance.md, "What the views do and why".
#pragma once

#include <stddef.h>
#include <sys/stat.h>

// A library of any size opens, and its offsets count past 4 GiB: 64-bit file offsets, which a
// 32-bit build has only with _FILE_OFFSET_BITS=64, as the build defines it.
static_assert(sizeof(off_t) == 8, "64-bit file offsets: build with -D_FILE_OFFSET_BITS=64");

namespace views {

// The page cache's largest pages, which a fault maps whole: views start on their boundaries.
constexpr size_t large_page = 2 << 20;

// Bytes in a view: 4 MiB views were the fastest from the page cache, at about 5 MiB of memory.
constexpr size_t window_size = 4 << 20;
static_assert(window_size % large_page == 0, "a view holds whole large pages");

// Lends views of `fd` from its start, when it is a regular file large enough for them to pay.
void offer(int fd, const struct stat &status);

// Follows the reads of `fd`, which go on where views stopped and may give way to them again.
void note_read(int fd, ptrdiff_t got);

// 0, or the error with which a move of `fd`'s read position to where its views stopped
// failed: its reads are then to fail with it.
int position_lost(int fd);

// Takes back whatever `fd` has lent before it closes.
void withdraw(int fd);

}  // namespace views
