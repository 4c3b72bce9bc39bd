// The benchmark's targets, one row each: its bound on a figure, from which both the verdict
// and the words the report prints for it come.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct Target {
  enum Bound { at_most, within, below };
  Bound bound;
  double limit;
  const char *pattern;  // how the report prints the target: printf's pattern for the limit

  bool met(double figure) const {
    switch (bound) {
    case at_most:
      return figure <= limit;
    case within:
      return figure >= -limit && figure <= limit;
    case below:
      return figure < limit;
    }
    return false;
  }

  std::string text() const {
    char text[32];
    std::snprintf(text, sizeof text, pattern, limit);
    return text;
  }
};

namespace targets {

// Each target is one object in the whole benchmark (inline), as states and plans point at them.

// Times cat's run on the same library, with output on /dev/null unless said. Written in writes
// of 4 or 64 KiB the program reads, and pays a read's copy as cat does; in writes of 1 MiB
// there is none, as no way alone came within one.
constexpr Target times_cat(double limit) { return {Target::at_most, limit, "<= %.2fx"}; }

inline constexpr Target small_pages = times_cat(1.12);  // written in 4 or 64 KiB writes
inline constexpr Target to_null = times_cat(0.85);      // read in by cat or by maravox
inline constexpr Target to_file = times_cat(0.90);      // ... output on a regular file
inline constexpr Target cold = times_cat(0.95);         // library not in the page cache

// In every state whose ways are timed alone, in % over the better of them: what the program's
// start-up, output and choice between the two may add.
inline constexpr Target over_better_way{Target::at_most, 3, "<= %.0f%%"};

// Times the library scanned where it lies mapped.
inline constexpr Target floor{Target::at_most, 1.10, "<= %.2fx floor"};

// The step's time per GiB from `growth_from` up, in % off the 1 GiB library's. The step to
// 16 MiB is a difference of a few tenths of a millisecond, within the start-up's own jitter;
// from 64 MiB up the steps came within 1-6%.
inline constexpr Target growth{Target::within, 10, "1 GiB +-%.0f%%"};
constexpr std::uintmax_t growth_from = std::uintmax_t{64} << 20;

// Peak resident memory, mapped views included, and its anonymous part, in MiB, in every size
// and state.
inline constexpr Target peak{Target::below, 8, "< %.0f MiB"};
inline constexpr Target anonymous{Target::below, 2, "< %.0f MiB"};

}  // namespace targets
