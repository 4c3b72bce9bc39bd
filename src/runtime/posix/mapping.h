// The one mapping of a file whole, from which its views are lent.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>  // MAP_FAILED
#include <sys/types.h>

namespace mapping {

// Maps `size` bytes of `fd`, the file whole, unless it is mapped already. False where the
// address space cannot count or hold them, as a 32-bit one cannot a file past 4 GiB.
bool map_whole(int fd, off_t size);

// The mapping's `length` bytes from `offset`, or nullptr where they do not lie inside it.
const uint8_t *bytes_at(off_t offset, off_t length);

// Gives back the pages under `length` bytes from `bytes`: the next touch maps them in again.
void give_back(const uint8_t *bytes, size_t length);

void unmap();

// Maps `size` bytes of `fd` from its start, read only and private, at an address on a large
// page's boundary, as its offsets lie, wherever the filesystem would place them; MAP_FAILED
// where it cannot.
void *map_on_a_boundary(int fd, size_t size);

}  // namespace mapping
