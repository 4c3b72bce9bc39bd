// The floor and the two ways, timed in this process over a library of DOS text.

#include "in_process.h"

#include "bench.h"
#include "runtime/posix/mapping.h"
#include "runtime/posix/platform.h"
#include "runtime/posix/views.h"
#include "runtime/text_scan.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

volatile std::size_t scanned_characters;  // each timed scan's result, so that none is left out

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

Floor::Floor(const fs::path &library) : size_(static_cast<std::size_t>(fs::file_size(library))) {
  const int fd = open(library.c_str(), O_RDONLY);
  map_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  // The mapping keeps its own hold on the file, so the descriptor can go at once.
  close(fd);
  if (map_ == MAP_FAILED) fail("the floor's mapping");
  scan();
}

Floor::~Floor() { munmap(map_, size_); }

double Floor::scan() const {
  const auto start = std::chrono::steady_clock::now();
  scanned_characters =
      runtime::scan_text(static_cast<const std::uint8_t *>(map_), size_, runtime::Source::view)
          .characters;
  return seconds_since(start);
}

Ways::Ways(const fs::path &library)
    : fd_(open(library.c_str(), O_RDONLY)),
      size_(static_cast<std::size_t>(fs::file_size(library))) {
  if (fd_ < 0) fail("opening " + library.string());
}

Ways::~Ways() { close(fd_); }

// The clock covers mapping, faults, scans and unmapping, since all of them are part of what this
// way costs.
double Ways::views() const {
  const auto start = std::chrono::steady_clock::now();
  void *mapped = mapping::map_on_a_boundary(fd_, size_);
  if (mapped == MAP_FAILED) fail("the views' mapping");
  auto *map = static_cast<std::uint8_t *>(mapped);
  madvise(map, size_, MADV_HUGEPAGE);
  std::size_t counted = 0;
  for (std::size_t at = 0; at < size_; at += views::window_size) {
    const std::size_t length = std::min(views::window_size, size_ - at);
    // Reads one byte in each large_page stretch, so that its fault is taken before the scan gets
    // there; volatile keeps the compiler from dropping reads whose values go unused.
    for (std::size_t page = 0; page < length; page += views::large_page)
      static_cast<void>(*static_cast<const volatile std::uint8_t *>(map + at + page));
    counted += runtime::scan_text(map + at, length, runtime::Source::view).characters;
    // Keeps the resident part of the mapping to about one window, however large the library; the
    // bytes scanned are not needed again.
    madvise(map + at, length, MADV_DONTNEED);
  }
  munmap(map, size_);
  check(counted);
  return seconds_since(start);
}

// pread takes its offset from at and leaves the descriptor's own position alone, so each call
// starts at the library's first byte.
double Ways::reads() const {
  alignas(64) static std::uint8_t buffer[platform::read_block_size];
  const auto start = std::chrono::steady_clock::now();
  std::size_t counted = 0;
  off_t at = 0;
  for (ssize_t got; (got = pread(fd_, buffer, sizeof buffer, at)) > 0; at += got)
    counted += runtime::scan_text(buffer, static_cast<std::size_t>(got), runtime::Source::buffer)
                   .characters;
  // The loop ends on an error (-1) as well as at the end of the file (0); only the total tells
  // them apart.
  if (static_cast<std::size_t>(at) != size_) fail("reading the library");
  check(counted);
  return seconds_since(start);
}

// The first nonzero count becomes the reference for later calls of views() and reads() on this
// object, so the windows of one and the blocks of the other must add up to the same number.
void Ways::check(std::size_t counted) const {
  if (characters_ == 0) characters_ = counted;
  if (counted != characters_) fail("a scan of the library");
}
