// Where a sparse file's holes lie, which are read, never viewed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace holes {

// Starts on a file: one whose blocks hold all its bytes has no hole to look for.
void begin(int fd, const struct stat &status);

// How many bytes from `at` on, up to `most`, a view may take: the data before the first
// hole, to the large page's boundary before it. Where a hole begins in the first large page,
// none; then `read_to` is where reads are to take the file: to the boundary before its data
// goes on after the hole, or to the next.
off_t viewable(off_t at, off_t most, off_t &read_to);

}  // namespace holes
