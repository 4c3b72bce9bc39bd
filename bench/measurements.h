// What the benchmark measures, in the order the report shows it: each library size read in by
// maravox, and the 1 GiB library in each state the page cache may hold it in.
#pragma once

#include "found.h"
#include "spawned.h"
#include "targets.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The library sizes, read in by maravox: the steps between them show how the time per GiB
// holds as a library grows.
struct Planned {
  const char *name;
  std::uintmax_t bytes;
};
inline constexpr Planned planned_sizes[] = {{"1 MiB", std::uintmax_t{1} << 20},
                                            {"16 MiB", std::uintmax_t{16} << 20},
                                            {"64 MiB", std::uintmax_t{64} << 20},
                                            {"256 MiB", std::uintmax_t{256} << 20},
                                            {"1 GiB", std::uintmax_t{1} << 30}};

// The states written afresh, each into a library of its own: the page cache holds it in pages
// of the writes' size. A small-buffer writer or an unpacker makes 4 KiB writes, cp 64 KiB ones.
// Over the 1 MiB writes' folios no way alone came within a target against cat: there the
// program is held to the better way alone only, as in every state.
struct PlannedWrite {
  const char *name;
  std::size_t chunk;
  const Target *target;  // against cat, where there is one
  Wanted wanted;         // the pages the state is made again until it is found in
};
inline constexpr PlannedWrite planned_writes[] = {
    {"written in 4 KiB writes", std::size_t{4} << 10, &targets::small_pages, Wanted::small},
    {"written in 64 KiB writes", std::size_t{64} << 10, &targets::small_pages, Wanted::small},
    {"written in 1 MiB writes", std::size_t{1} << 20, nullptr, Wanted::large}};

// A library size, read in by maravox, timed in turns with cat.
struct Size {
  const char *name;
  std::uintmax_t bytes;
  std::filesystem::path folder;
  std::vector<double> maravox, cat;
  Memory memory;  // the largest of three runs
  Found found;
};

// A state of the 1 GiB library: cat and maravox in turns, and the two ways alone, whose
// better one maravox is held to wherever they are timed.
struct State {
  State(std::string what, const Target *to_null, const Target *on_file)
      : name(std::move(what)), target(to_null), file_target(on_file) {}
  std::string name;
  const Target *target;       // against cat, maravox's output on /dev/null, where it has one
  const Target *file_target;  // on a regular file, where that is timed too
  std::vector<double> cat, maravox, to_file, views, reads;
  std::vector<double> floor;  // the library scanned where it lies mapped, where timed with it
  Memory memory;
  Found found;      // none read where the library is dropped before every run
  double kept = 0;  // the largest share of the library the page cache kept when it was dropped
};

struct Measurements {
  int rounds;
  std::vector<Size> sizes;                       // the largest last
  std::vector<State> states;                     // the table's order
  std::vector<double> start_maravox, start_cat;  // on an empty library: start-up alone
  long readahead_kib;                            // of the library's disk, -1 when not known
};

// Times `program` on libraries it makes in `data` (kept there for the next time), `rounds`
// runs of each.
Measurements measure(const std::string &program, const std::filesystem::path &data, int rounds);
