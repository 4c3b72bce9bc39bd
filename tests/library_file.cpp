/*
 * Builds temporary files whose bytes reach the page cache in writes of chosen sizes. Each
 * constructor first has create() make an empty file, then reopens it by path and fills it with
 * positioned writes, which may leave holes. Where a layout is given, the bytes come from a
 * function of the file offset, so that text of great size needs only a small buffer. The other
 * methods reopen the path for each call, and the destructor unlinks it.
 */
#include "library_file.h"

#include "page_cache_probe.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// DOS text in a pattern of 13 lines of 60 characters that repeats.
const std::string &dos_text_pattern() {
  static const std::string pattern = [] {
    std::string lines;
    // Letters repeat every 26 steps and line ends every 60; 780 is the least common multiple, so
    // copies join without a break. A line end adds two bytes in one step, which makes the pattern
    // 793 bytes long.
    for (std::size_t i = 0; i < 60 * 13; ++i)
      lines += i % 60 == 59 ? std::string("\r\n") : std::string(1, static_cast<char>('a' + i % 26));
    return lines;
  }();
  return pattern;
}

// Writes the bytes from `from` to `to`, `chunk` at a time, cut at the multiples of `chunk`,
// and says where it ended.
std::size_t write_out(int fd, const std::function<const char *(std::size_t)> &bytes,
                      std::size_t from, std::size_t to, std::size_t chunk) {
  for (std::size_t at = from; at < to;) {
    // With a chunk of 4096 and `at` 5000, the first part is 3192 bytes and ends at 8192; whole
    // chunks follow.
    const std::size_t part = std::min(chunk - at % chunk, to - at);
    EXPECT_EQ(pwrite(fd, bytes(at), part, off_t(at)), ssize_t(part));
    at += part;
  }
  return std::max(from, to);
}

}  // namespace

std::string dos_text(std::size_t size) {
  std::string text;
  text.reserve(size + dos_text_pattern().size());
  while (text.size() < size) text += dos_text_pattern();
  text.resize(size);
  return text;
}

Layout repeated(const Layout &layout, std::size_t times) {
  Layout all;
  for (std::size_t time = 0; time < times; ++time)
    all.insert(all.end(), layout.begin(), layout.end());
  return all;
}

Library::Library(const std::string &bytes, const Layout &layout)
    : Library(bytes.size(), layout, [&](std::size_t at) { return bytes.data() + at; }) {}

Library::Library(std::size_t size, const Layout &layout)
    : Library(size, layout, [](std::size_t at) {
        // The spare pattern leaves 2 MiB readable from whatever remainder the next line starts at,
        // so no write may be longer than that. Offset 2 MiB, for one, starts at byte 460.
        static const std::string run = dos_text(2 * mib + dos_text_pattern().size());
        return run.data() + at % dos_text_pattern().size();
      }) {}

Library::Library(const std::string &bytes, const DataAt &data) {
  create();
  const int fd = open(path_.c_str(), O_WRONLY | O_TRUNC);
  for (const Extent &extent : data.extents)
    write_out(
        fd, [&](std::size_t at) { return bytes.data() + at; }, extent.from, extent.to, 2 * mib);
  // Makes a hole of what lies after the last extent.
  EXPECT_EQ(ftruncate(fd, off_t(bytes.size())), 0);
  close(fd);
}

Library::Library(std::size_t size, Lined) {
  create();
  const int fd = open(path_.c_str(), O_WRONLY | O_TRUNC);
  EXPECT_EQ(ftruncate(fd, off_t(size)), 0);
  char line[32];
  for (std::size_t at = 0; at < size; at += 2 * mib) {
    const int length = std::snprintf(line, sizeof line, "%zu MiB\r\n", at / mib);
    EXPECT_EQ(pwrite(fd, line, std::size_t(length), off_t(at)), length);
  }
  // Needs a size of at least 5.
  EXPECT_EQ(pwrite(fd, "end\r\n", 5, off_t(size - 5)), 5);
  close(fd);
}

Library::Library(std::size_t size, const Layout &layout, const Bytes &bytes) {
  create();
  const int fd = open(path_.c_str(), O_WRONLY | O_TRUNC);
  std::size_t at = 0;
  for (const Writes &stretch : layout)
    at = write_out(fd, bytes, at, std::min(at + stretch.bytes, size), stretch.each);
  // After 5 MiB of layout, the first write here is 1 MiB, up to the next multiple.
  write_out(fd, bytes, at, size, 2 * mib);
  close(fd);
}

// Kept out of the constructors because ASSERT_GE returns, which needs a void function.
void Library::create() {
  std::string name = testing::TempDir();
  name += (name.back() == '/' ? "" : "/") + std::string("library-XXXXXX");
  const int fd = mkstemp(name.data());
  ASSERT_GE(fd, 0) << name;
  close(fd);
  path_ = name;
}

Library::~Library() { unlink(path_.c_str()); }

void Library::cut_to(std::size_t size) const { ASSERT_EQ(truncate(path_.c_str(), off_t(size)), 0); }

void Library::append(const std::string &bytes) const {
  const int fd = open(path_.c_str(), O_WRONLY | O_APPEND);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  close(fd);
}

// Asked again while some of it stays: on a busy machine a few pages, still held in another
// processor's batch, can be left the first time.
bool Library::drop(std::size_t from, std::size_t to) const {
  const int fd = open(path_.c_str(), O_RDONLY);
  // Dirty pages would survive the advice below, so they are written back first.
  EXPECT_EQ(fsync(fd), 0);
  const std::size_t before = pages_held(path_, from, to);
  bool dropped = false;
  for (int tries = 0; tries < 100 && !dropped; ++tries) {
    EXPECT_EQ(posix_fadvise(fd, off_t(from), to == 0 ? 0 : off_t(to - from), POSIX_FADV_DONTNEED),
              0);
    const std::size_t left = pages_held(path_, from, to);
    dropped = left == 0;
    if (left == before && tries >= 2) break;  // it drops none of them
    if (!dropped) usleep(10000);
  }
  close(fd);
  return dropped;
}
