// How the page cache holds a file, found apart from the code under test: which of its pages it
// holds (mincore), and in what pages (page_map.h).
#pragma once

#include "library_file.h"
#include "page_map.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How many of the file's pages from `from` to `to` (0: to its end) the page cache holds.
std::size_t pages_held(const std::string &path, std::size_t from = 0, std::size_t to = 0);

// Runs `pass` over the file, and tells whether the page cache held it alike throughout, as
// `map` found it before: under memory pressure the kernel may drop some of it meanwhile, and
// read it in again, in other pages.
bool held_alike_through(const std::string &path, const std::string &map,
                        const std::function<void()> &pass);

// Reads the file in from the disk through a mapping of it advised for large pages.
void read_in_by_a_mapping_asking_for_large_pages(const std::string &path);

// Where the filesystem tells the file holds data (SEEK_DATA, SEEK_HOLE), in order.
std::vector<Extent> data_extents(const std::string &path);

// Whether the kernel, or an emulator's stand-in for it, tells what the page cache holds of a
// file here (cachestat, Linux 6.5, which on overlayfs says none of a file is held).
bool cache_told();

// A case whose state the machine's load may spoil, made and judged up to `tries` times:
// `attempt` makes the state afresh and, where it held, judges the case and returns nothing;
// else it returns the state it found. The tries are 0.1 s apart, twice that after each. A case
// that could never be judged ends the test skipped (GTEST_SKIP), with the state of its last
// try, as does one under qemu-user whose state comes twice alike, the emulator's; one that took
// more than a try says how many. Its other checks still fail the test.
void judged_within(int tries, const std::string &name, const std::function<std::string()> &attempt);
