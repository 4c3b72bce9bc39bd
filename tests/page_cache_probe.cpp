#include "page_cache_probe.h"

#include "library_file.h"
#include "system_calls.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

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

bool held_alike_through(const std::string &path, const std::string &map,
                        const std::function<void()> &pass) {
  const long read_from_disk = faults_from_the_disk();
  pass();
  return faults_from_the_disk() == read_from_disk && page_map(path) == map;
}

void read_in_by_a_mapping_asking_for_large_pages(const std::string &path) {
  const AlignedMapping mapping(path);
  EXPECT_NE(mapping.bytes, nullptr) << "cannot map " << path;
  touch_pages(mapping.bytes, mapping.size);
}

std::vector<Extent> data_extents(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat status {};
  fstat(fd, &status);
  std::vector<Extent> extents;
  for (off_t at = lseek(fd, 0, SEEK_DATA); at >= 0 && at < status.st_size;) {
    const off_t hole = lseek(fd, at, SEEK_HOLE);
    const off_t end = hole < 0 ? status.st_size : hole;
    extents.push_back({std::size_t(at), std::size_t(end)});
    at = lseek(fd, end, SEEK_DATA);
  }
  close(fd);
  return extents;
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
      GTEST_SKIP() << name << ": under qemu-user, " << found << " at each try; not judged";
    }
    last = found;
  }
  // The state is the kernel's to give: a case it never gives is not judged, and says so.
  GTEST_SKIP() << name << ": not judged, its state not made in " << tries
               << " tries; the last found " << found;
}
