// The file mapped once, whole, read only, on a large page's boundary, and its pages given back
// a view at a time: one mapping spares each view a map and an unmap of its own. Measurements:
// doc/performance.md, "What the views do and why".

#include "mapping.h"

#include "views.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

uint8_t *mapped_bytes = nullptr;  // the file mapped whole, or nullptr
size_t mapped_size = 0;

// `value` as a To, in `into`, where To holds it exactly; false where it does not. A file's
// sizes and offsets (off_t, 64 bits on every build) and lengths in memory (size_t, 32 bits on
// a 32-bit machine) pass from one to the other only through here: a cast would wrap a size
// past 4 GiB without a word.
template <typename To, typename From> bool narrow(From value, To &into) {
  into = static_cast<To>(value);
  return static_cast<From>(into) == value && (into < To{}) == (value < From{});
}

}  // namespace

namespace mapping {

bool map_whole(int fd, off_t size) {
  if (mapped_bytes != nullptr) return true;
  size_t length;
  if (!narrow(size, length)) return false;
  void *map = map_on_a_boundary(fd, length);
  if (map == MAP_FAILED) return false;
  mapped_bytes = static_cast<uint8_t *>(map);
  mapped_size = length;
  // Large pages where the kernel has them: a fault maps one whole, and from the disk the
  // kernel reads ahead in them, which the next run then maps whole.
  madvise(mapped_bytes, mapped_size, MADV_HUGEPAGE);
  return true;
}

const uint8_t *bytes_at(off_t offset, off_t length) {
  size_t start, size;
  if (mapped_bytes == nullptr || !narrow(offset, start) || !narrow(length, size) ||
      start > mapped_size || size > mapped_size - start)
    return nullptr;
  return mapped_bytes + start;
}

void give_back(const uint8_t *bytes, size_t length) {
  madvise(const_cast<uint8_t *>(bytes), length, MADV_DONTNEED);
}

void unmap() {
  if (mapped_bytes != nullptr) munmap(mapped_bytes, mapped_size);
  mapped_bytes = nullptr;
  mapped_size = 0;
}

// Where the filesystem would place the mapping anywhere (overlayfs does), a large page of the
// page cache would map a small page at a fault, and the kernel's fault-around, which maps
// pages near a fault within the same large page, would map pages outside the view. So an
// address range a large page longer is reserved, the file mapped over it where the boundary
// falls, and the rest given back.
void *map_on_a_boundary(int fd, size_t size) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  constexpr size_t large_page = views::large_page;
  if (size > SIZE_MAX - large_page - page) return MAP_FAILED;  // more than memory can count
  const size_t span = (size + page - 1) & ~(page - 1), reserved_size = span + large_page;
  void *reserved =
      mmap(nullptr, reserved_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) return MAP_FAILED;
  const uintptr_t low = reinterpret_cast<uintptr_t>(reserved), high = low + reserved_size;
  const uintptr_t start = (low + large_page - 1) & ~(uintptr_t{large_page} - 1);
  void *map =
      mmap(reinterpret_cast<void *>(start), span, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
  if (map == MAP_FAILED) {
    munmap(reserved, reserved_size);
    return MAP_FAILED;
  }
  if (start > low) munmap(reserved, start - low);
  if (high > start + span) munmap(reinterpret_cast<void *>(start + span), high - start - span);
  return map;
}

}  // namespace mapping
