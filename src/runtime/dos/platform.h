// Sizes and conventions of the DOS build.
#pragma once

#include <stddef.h>

namespace platform {

// A newline in a text stream goes out as carriage return and line feed.
constexpr char newline[] = "\r\n";

// Bytes a text stream asks of its source at a time; the whole program lives in 64 KiB.
constexpr size_t read_block_size = 8 * 1024;

// Bytes of console output held at a time.
constexpr size_t output_buffer_size = 4 * 1024;

// Files are read into the text stream's buffer: the back end lends no views (os.h).
constexpr bool lends_views = false;

}  // namespace platform
