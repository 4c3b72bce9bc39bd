// The pages the page cache was found holding a library in, by its page map (a letter for each
// 2 MiB, as tests/page_map.h reads it: 'L' large, 'm' medium, 's' small): when a state was made
// and before it was timed, and again after; and what the state should hold it in.
#pragma once

#include <string>

enum class Wanted { any, large, small };

struct Found {
  Wanted wanted = Wanted::any;
  std::string before, after;  // the page maps before and after the state was timed
  int tries = 0;              // the times it was made; 0 where its pages were not read
};

// How many times a state is made, at most, until its library is held as wanted: on a busy
// machine the kernel may be short of large blocks of free memory for a while.
constexpr int tries_to_make = 3;

// Whether a page map is as wanted: at least nine in ten of its 2 MiB stretches in the pages
// wanted.
bool as_wanted(Wanted wanted, const std::string &map);

// A page map in words: "large", "medium" or "small" where it is all alike, else the shares of
// the pages that are not large, "mixed (40% small)".
std::string in_words(const std::string &map);

// What the report prints beside the figures: the map in words, what it became where the timed
// runs left it otherwise, and how many tries the state took, or that none held as wanted.
std::string found_text(const Found &found);
