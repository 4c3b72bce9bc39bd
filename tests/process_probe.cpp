/*
 * Reads this process's own figures from the text of /proc/self: resident size, read calls and
 * memory mappings. One parser walks the mappings and hands each to a lambda, which collects start
 * addresses or adds up sizes. Files are read anew on every call; only the descriptor for the read
 * count is kept.
 */
#include "process_probe.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// Calls `each` with the fields of every line of /proc/self/maps: the range, the access and
// the path (empty for an anonymous mapping).
void for_each_mapping(
    const std::function<void(std::uintptr_t, std::uintptr_t, const char *, const char *)> &each) {
  FILE *maps = std::fopen("/proc/self/maps", "r");
  char line[4096];
  while (maps != nullptr && std::fgets(line, sizeof line, maps) != nullptr) {
    std::uintptr_t from = 0, to = 0;
    char access[8] = {};
    int path_at = 0;
    // %n stores an offset and is not counted, so 3 means both ends of the range and the access
    // were read. The blank before %n also skips the newline of an anonymous mapping, which leaves
    // its path empty.
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %7s %*s %*s %*s %n", &from, &to, access,
                    &path_at) < 3)
      continue;
    char *path = line + path_at;
    path[std::strcspn(path, "\n")] = '\0';
    each(from, to, access, path);
  }
  if (maps != nullptr) std::fclose(maps);
}

}  // namespace

long resident_kib() {
  FILE *rollup = std::fopen("/proc/self/smaps_rollup", "r");
  long kib = -1;
  char line[256];
  while (rollup != nullptr && std::fgets(line, sizeof line, rollup) != nullptr)
    if (std::sscanf(line, "Rss: %ld kB", &kib) == 1) break;
  if (rollup != nullptr) std::fclose(rollup);
  return kib;
}

long read_calls() {
  // Opened once and kept, so that later calls cost a single pread, which starts at offset 0 again.
  static const int io = open("/proc/self/io", O_RDONLY);
  char text[512];
  const ssize_t size = pread(io, text, sizeof text - 1, 0);
  if (size <= 0) return -1;
  text[size] = '\0';
  const char *field = std::strstr(text, "syscr: ");
  return field == nullptr ? -1 : std::atol(field + 7);
}

std::vector<std::uintptr_t> mappings_of(const std::string &path) {
  std::vector<std::uintptr_t> starts;
  for_each_mapping([&](std::uintptr_t from, std::uintptr_t, const char *, const char *named) {
    if (path == named) starts.push_back(from);
  });
  return starts;
}

std::size_t reserved_bytes() {
  std::size_t bytes = 0;
  for_each_mapping(
      [&](std::uintptr_t from, std::uintptr_t to, const char *access, const char *path) {
        // Three characters are compared because the fourth tells private from shared: "---p"
        // counts.
        if (*path == '\0' && std::strncmp(access, "---", 3) == 0) bytes += to - from;
      });
  return bytes;
}
