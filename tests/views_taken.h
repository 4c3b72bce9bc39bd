// A file taken through the POSIX back end's views and reads as the library stream takes it,
// and what that cost: the views lent, their page faults, the reads, and the questions asked of
// the kernel meanwhile.
#pragma once

#include "runtime/os.h"

#include <cstddef>
#include <string>

// Takes a view as the library stream does, its pages touched under the views' guard, where
// its page faults are counted.
void take_whole(os::Handle handle, const os::View &view);

// Touches memory the process never touched before, 16 pages, as the program does between
// the takes of its first views when its output buffer first fills: faults that are not the
// views', which must not count against them.
void touch_fresh_memory();

// How many of a file's bytes came in views and how many in reads. Of the bytes viewed, those
// that the page map given (as page_map gives it) finds dear. The views lent, the page faults
// their takes took, the reads made (the last one, at the end, too), the questions the page
// cache was asked meanwhile and how many of its answers found less held than was asked of,
// and the questions of where holes lie.
struct Taken {
  std::size_t viewed = 0, read = 0, viewed_dear = 0;
  long views = 0, faults = 0, reads = 0, cache_questions = 0, cache_answers_short = 0,
       hole_lookups = 0;
};

// Takes the file through, each view touched whole under the guard, then memory of its own, a
// read of 512 KiB where no view is lent.
Taken taken_from(const std::string &path, const std::string &map = "");

// Takes the file through as taken_from does, but for each view's take, which touches none of
// its bytes, so that each view is judged cheap whatever the pages; every byte delivered is
// compared with `bytes` (the views' after their take), and a difference fails the test.
Taken taken_untouched(const std::string &path, const std::string &bytes);
