#include "page_cache_probe.h"

#include "library_file.h"
#include "system_calls.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

rusage thread_usage() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage;
}

volatile std::uint8_t touched;  // where the bytes of a mapping are touched, page by page

#ifdef MARAVOX_UNDER_QEMU
constexpr bool under_qemu = true;
#else
constexpr bool under_qemu = false;
#endif

}  // namespace

std::size_t pages_held(const std::string &path, std::size_t from, std::size_t to) {
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat status;
  fstat(fd, &status);
  const std::size_t size = std::size_t(status.st_size), page = std::size_t(getpagesize());
  void *map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  std::vector<unsigned char> held((size + page - 1) / page);
  EXPECT_EQ(mincore(map, size, held.data()), 0);
  munmap(map, size);
  close(fd);
  const std::size_t end = to == 0 ? held.size() : std::min(held.size(), (to + page - 1) / page);
  std::size_t count = 0;
  for (std::size_t at = from / page; at < end; ++at) count += held[at] & 1;
  return count;
}

AlignedMapping::AlignedMapping(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat status {};
  fstat(fd, &status);
  const std::size_t length = std::size_t(status.st_size);
  reserved_size_ = length + 2 * mib;
  reserved_ = mmap(nullptr, reserved_size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reserved_ != MAP_FAILED) {
    const std::uintptr_t start =
        (reinterpret_cast<std::uintptr_t>(reserved_) + 2 * mib - 1) & ~std::uintptr_t(2 * mib - 1);
    void *map =
        mmap(reinterpret_cast<void *>(start), length, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
    if (map != MAP_FAILED) {
      madvise(map, length, MADV_HUGEPAGE);
      bytes = static_cast<const std::uint8_t *>(map);
      size = length;
    }
  }
  close(fd);
  EXPECT_NE(bytes, nullptr) << "cannot map " << path;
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
  for (std::size_t at = 0; at < mapping.size; at += 2 * mib) {
    const long before = faults_so_far();
    touch_pages(mapping.bytes + at, std::min(2 * mib, mapping.size - at));
    counts.push_back(faults_so_far() - before);
  }
  return counts;
}

std::string letters_of(const std::vector<long> &faults_each_2_mib) {
  std::string letters;
  for (const long faults : faults_each_2_mib)
    letters += faults <= 3 ? 'L' : faults >= 16 ? 's' : 'm';
  return letters;
}

std::string page_map(const std::string &path) { return letters_of(faults_each_2_mib(path)); }

bool held_alike_through(const std::string &path, const std::string &map,
                        const std::function<void()> &pass) {
  const long read_from_disk = faults_from_the_disk();
  pass();
  return faults_from_the_disk() == read_from_disk && page_map(path) == map;
}

void read_in_by_a_mapping_asking_for_large_pages(const std::string &path) {
  const AlignedMapping mapping(path);
  touch_pages(mapping.bytes, mapping.size);
}

bool cache_told() {
  const Library probe(dos_text(mib));
  const int fd = open(probe.path().c_str(), O_RDONLY);
  struct {
    std::uint64_t offset = 0, length = 0;  // to the end
  } range;
  std::uint64_t state[5] = {};  // the pages cached first
  const bool told = syscall(system_calls::cachestat, fd, &range, state, 0) == 0 && state[0] > 0;
  close(fd);
  return told;
}

void judged_within(int tries, const std::string &name,
                   const std::function<std::string()> &attempt) {
  std::string found, spoiled, last;
  for (int turn = 1; turn <= tries; ++turn) {
    // A while between tries, longer each time: a machine short of large blocks of free memory
    // stays so for a while, as the kernel gathers them again.
    if (turn > 1) usleep(useconds_t(100000) << (turn - 2));
    found = attempt();
    if (found.empty()) {
      if (turn > 1)
        std::printf("%s: judged at try %d; before,%s\n", name.c_str(), turn, spoiled.c_str());
      return;
    }
    spoiled += " " + found.substr(0, 200) + ";";
    // qemu-user maps a guest's pages in pieces of its own, each a fault, whatever pages the
    // page cache holds them in: where the same state comes again, it is the emulator's.
    if (under_qemu && found == last) {
      std::printf("%s: under qemu-user, %s at each try; not judged\n", name.c_str(), found.c_str());
      return;
    }
    last = found;
  }
  ADD_FAILURE() << name << ": its state could not be made in " << tries << " tries; the last found "
                << found;
}
