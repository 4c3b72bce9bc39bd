/*
 * Counts the page faults a thread takes while it reads a byte of every 4096 through a new mapping
 * of the file, and turns the count of each 2 MiB into a letter. The mapping is made afresh for
 * each count, since a page already mapped in would not fault again. The counters are the calling
 * thread's own, so the touching must run on the thread that reads them.
 */
#include "page_map.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t two_mib = std::size_t{2} << 20;

rusage thread_usage() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage;
}

// Volatile, so that the compiler keeps each store and with it the load that faults.
volatile std::uint8_t touched;  // where the bytes of a mapping are touched, page by page

}  // namespace

AlignedMapping::AlignedMapping(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat status {};
  fstat(fd, &status);
  const std::size_t length = std::size_t(status.st_size);
  // The spare 2 MiB leave room for the whole file after the first boundary, wherever the
  // reservation starts.
  reserved_size_ = length + two_mib;
  reserved_ = mmap(nullptr, reserved_size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reserved_ != MAP_FAILED) {
    // Rounds up: 0x101000 becomes 0x200000, and an address on a boundary stays.
    const std::uintptr_t start =
        (reinterpret_cast<std::uintptr_t>(reserved_) + two_mib - 1) & ~std::uintptr_t(two_mib - 1);
    // Replaces part of the reservation, so the destructor's one munmap frees both. An empty file
    // fails here, leaving `bytes` null.
    void *map =
        mmap(reinterpret_cast<void *>(start), length, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
    if (map != MAP_FAILED) {
      madvise(map, length, MADV_HUGEPAGE);
      bytes = static_cast<const std::uint8_t *>(map);
      size = length;
    }
  }
  close(fd);
}

AlignedMapping::~AlignedMapping() {
  if (reserved_ != MAP_FAILED) munmap(reserved_, reserved_size_);
}

// Unchecked by AddressSanitizer, whose checks would fault in pages of its own (the shadow of
// the mapping) and be counted with the mapping's.
__attribute__((no_sanitize("address"))) void touch_pages(const std::uint8_t *bytes,
                                                         std::size_t size) {
  for (std::size_t at = 0; at < size; at += 4096) touched = bytes[at];
}

long faults_so_far() {
  const rusage usage = thread_usage();
  return usage.ru_minflt + usage.ru_majflt;
}

long faults_from_the_disk() { return thread_usage().ru_majflt; }

std::vector<long> faults_each_2_mib(const std::string &path) {
  const AlignedMapping mapping(path);
  std::vector<long> counts;
  for (std::size_t at = 0; at < mapping.size; at += two_mib) {
    const long before = faults_so_far();
    touch_pages(mapping.bytes + at, std::min(two_mib, mapping.size - at));
    counts.push_back(faults_so_far() - before);
  }
  return counts;
}

std::string letters_of(const std::vector<long> &faults_each_2_mib) {
  std::string letters;
  // So 2 faults give 'L', 8 give 'm' and 32 give 's'.
  for (const long faults : faults_each_2_mib)
    letters += faults <= 3 ? 'L' : faults >= 16 ? 's' : 'm';
  return letters;
}

std::string page_map(const std::string &path) { return letters_of(faults_each_2_mib(path)); }
