// Sizes and conventions of the Linux build.
#pragma once

#include <stddef.h>

namespace platform {

// A newline in a text stream goes out as it is.
constexpr char newline[] = "\n";

// Bytes a text stream asks of its source at a time. From the page cache, 512 KiB reads copy
// and count faster than 256 KiB or 1 MiB ones, and keep the program well under 2 MiB.
constexpr size_t read_block_size = 512 * 1024;

}  // namespace platform
