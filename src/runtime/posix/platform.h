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

// Bytes of console output held at a time. Off a device, output goes out in writes this
// long: a file takes 64 KiB writes several times faster than writes of a few KiB.
constexpr size_t output_buffer_size = 64 * 1024;

// Regular files are lent to the text stream as mapped views, which it scans in place.
constexpr bool lends_views = true;

}  // namespace platform
