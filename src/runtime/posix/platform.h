// Sizes and conventions of the Linux build.
#pragma once

#include <stddef.h>

namespace platform {

// A newline in a text stream goes out as it is.
constexpr char newline[] = "\n";

// Bytes a text stream asks of its source at a time. From the page cache, 512 KiB reads copy
// and count faster than 256 KiB ones and about as fast as 1 MiB ones, which would take the
// program past 2 MiB of memory.
constexpr size_t read_block_size = 512 * 1024;

}  // namespace platform
