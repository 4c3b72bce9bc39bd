// Mapped views of a regular file, lent to the text stream in place of reads.
#pragma once

#include <stddef.h>
#include <sys/stat.h>

// A library of any size opens, and its offsets count past 4 GiB: 64-bit file offsets, which a
// 32-bit build has only with _FILE_OFFSET_BITS=64, as the build defines it.
static_assert(sizeof(off_t) == 8, "64-bit file offsets: build with -D_FILE_OFFSET_BITS=64");

namespace views {

// Bytes in a view. On 1 GiB from the page cache, 4 MiB views scan faster than 2 MiB ones
// (half as many views to lend and give back) and no slower than 6 MiB ones, and keep the
// program's peak resident memory near 5 MiB, the view included.
constexpr size_t window_size = 4 << 20;

// Lends views of `fd` from its start, when it is a regular file large enough for them to pay.
void offer(int fd, const struct stat &status);

// Follows the reads of `fd`, which go on where views stopped and may give way to them again.
void note_read(int fd, ptrdiff_t got);

// Takes back whatever `fd` has lent before it closes.
void withdraw(int fd);

// Maps `size` bytes of `fd` from its start, read only and private, at an address on a 2 MiB
// boundary, as its offsets lie, wherever the filesystem would place them; MAP_FAILED where it
// cannot.
void *map_on_a_boundary(int fd, size_t size);

}  // namespace views
