// Libraries of DOS text, written in writes of a chosen size, and the caches' hold on them.

#include "libraries.h"

#include "bench.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A MiB of DOS text, CR LF lines of printable characters.
const std::string &text_block() {
  static std::string block;
  std::uint32_t seed = 12345;
  while (block.size() < mib) {
    const std::size_t length = 20 + seed % 60;
    for (std::size_t i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      block += static_cast<char>(' ' + (seed >> 16) % 95);
    }
    block += "\r\n";
  }
  return block;
}

}  // namespace

void write_library(const fs::path &path, std::uintmax_t size, std::size_t chunk) {
  fs::create_directories(path.parent_path());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  static const std::string twice = text_block() + text_block();  // a write starts anywhere in one
  for (std::uintmax_t at = 0; at < size;) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uintmax_t>(size - at, chunk));
    if (fd < 0 || write(fd, twice.data() + at % text_block().size(), part) != ssize_t(part))
      fail("writing " + path.string());
    at += part;
  }
  if (fsync(fd) != 0 || close(fd) != 0) fail("writing " + path.string());
}

void make_library(const fs::path &path, std::uintmax_t size) {
  if (fs::exists(path) && fs::file_size(path) == size) return;
  std::printf("writing a %ju-byte library to %s\n", size, path.c_str());
  write_library(path, size, mib);
}

double evict(const fs::path &path) {
  const int fd = open(path.c_str(), O_RDONLY);
  const std::size_t size = static_cast<std::size_t>(fs::file_size(path));
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((size + page - 1) / page);
  void *map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  const bool known = map != MAP_FAILED && mincore(map, size, resident.data()) == 0;
  if (map != MAP_FAILED) munmap(map, size);
  close(fd);
  if (!known) return 1;
  const auto kept =
      std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; });
  return double(kept) / double(resident.size());
}

// A 16 MiB library otherwise stays in a 32 MiB cache from one run to the next and is read
// faster per GiB than the larger ones, and a run right after cat's of the same library would
// find it there.
void clear_processor_caches() {
  const long last_level = sysconf(_SC_LEVEL3_CACHE_SIZE);
  static std::vector<char> sweep(
      std::max<std::size_t>(64 * mib, 2 * std::size_t(std::max(last_level, 0L))));
  static char stamp = 0;
  std::fill(sweep.begin(), sweep.end(), ++stamp);
}

long readahead_kib(const fs::path &path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return -1;
  const fs::path device = "/sys/dev/block/" + std::to_string(major(status.st_dev)) + ":" +
                          std::to_string(minor(status.st_dev));
  for (const fs::path &queue : {device / "queue", device / ".." / "queue"}) {
    std::ifstream setting(queue / "read_ahead_kb");
    long kib = -1;
    if (setting >> kib) return kib;
  }
  return -1;
}
