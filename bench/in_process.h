// The library scanned in the benchmark's own process, with no process to start and no output:
// the floor that memory sets, and the program's two ways of taking a library, each alone.
#pragma once

#include <cstddef>
#include <filesystem>

// The floor: the library scanned where it lies mapped, its pages all there (mapped with
// MAP_POPULATE and scanned once before any scan is timed): the cost of memory alone, with no
// process, no faults and no copies. The mapping holds the library's pages in the page cache.
class Floor {
public:
  explicit Floor(const std::filesystem::path &library);
  ~Floor();
  Floor(const Floor &) = delete;
  Floor &operator=(const Floor &) = delete;

  // Scans the library once and returns how long it took.
  double scan() const;

private:
  std::size_t size_;
  void *map_;
};

// The two ways the program takes a library, each alone: no choice to make between them. Where
// the page cache holds a library alike throughout, the better of the two is as fast as the
// program can be there. Each returns how long it took over the whole library.
class Ways {
public:
  explicit Ways(const std::filesystem::path &library);
  ~Ways();
  Ways(const Ways &) = delete;
  Ways &operator=(const Ways &) = delete;

  // The library mapped whole, on a 2 MiB boundary, and scanned a view's size at a time, each
  // stretch's pages given back after it, as the program's views are: they add to the floor the
  // kernel's work of mapping the page cache's pages in and out. Each stretch's large pages are
  // faulted in, a load each, before it is scanned.
  double views() const;

  // Reads of the program's block size into a buffer, each scanned after it: they add the copy.
  double reads() const;

private:
  // Every scan of the library, either way, counts what the first did: none was cut short.
  void check(std::size_t counted) const;

  int fd_;
  std::size_t size_;
  mutable std::size_t characters_ = 0;
};
