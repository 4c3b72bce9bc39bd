// Library files of a test's own, in the test process's temporary folder (TMPDIR), written so
// that the page cache holds them in the pages a test asks for, and removed when they go.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

constexpr std::size_t mib = std::size_t{1} << 20;

// `size` bytes of DOS text, lines of letters with CR LF ends, made at the speed of a copy.
std::string dos_text(std::size_t size);

// A stretch of a file written `each` bytes at a time.
struct Writes {
  std::size_t bytes, each;
};
using Layout = std::vector<Writes>;

// `layout` again and again, `times` in all.
Layout repeated(const Layout &layout, std::size_t times);

// Bytes of a file that hold data; the rest of it are holes.
struct Extent {
  std::size_t from, to;
};
struct DataAt {
  std::vector<Extent> extents;
};

// A sparse file of holes but for a line of text at each 2 MiB and at its end: a large file made
// at once, whose bytes tell where they lie.
struct Lined {};

// A library file. The page cache keeps a file in pages the size of its writes, up to 2 MiB,
// where the writes lie on multiples of their size: each stretch of `layout` in turn is written
// as it says (4 KiB at a time as a small-buffer writer writes), the rest 2 MiB at a time, each
// write cut at the multiples of its size.
class Library {
public:
  explicit Library(const std::string &bytes, const Layout &layout = {});
  // A sparse file of `bytes`, of which only `data` is written: the rest are holes, read as
  // zeros, as `bytes` must hold them.
  Library(const std::string &bytes, const DataAt &data);
  Library(std::size_t size, Lined);
  // `size` bytes of DOS text, never held whole: a 32-bit process has no room for a GiB of it.
  Library(std::size_t size, const Layout &layout);
  ~Library();
  Library(const Library &) = delete;
  Library &operator=(const Library &) = delete;

  const std::string &path() const { return path_; }
  void cut_to(std::size_t size) const;
  void append(const std::string &bytes) const;

  // Has the page cache drop the file's bytes from `from` to `to` (0: to its end), and tells
  // whether it did. Where the page cache is the file's only copy (tmpfs), it drops nothing.
  bool drop(std::size_t from, std::size_t to = 0) const;

private:
  // The file's bytes from `at` on, 2 MiB of them or to its end.
  using Bytes = std::function<const char *(std::size_t at)>;

  Library(std::size_t size, const Layout &layout, const Bytes &bytes);
  void create();

  std::string path_;
};
