// How the page cache holds a file, found apart from the code under test: which of its pages it
// holds (mincore), and how many page faults a mapping of the file takes in each 2 MiB, the
// largest page, which follows from the pages it is held in.
#pragma once

#include "library_file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How many of the file's pages from `from` to `to` (0: to its end) the page cache holds.
std::size_t pages_held(const std::string &path, std::size_t from = 0, std::size_t to = 0);

// The file mapped whole, read only and advised for large pages, at an address on a 2 MiB
// boundary that this reserves itself; or no bytes where it cannot be.
class AlignedMapping {
public:
  explicit AlignedMapping(const std::string &path);
  ~AlignedMapping();
  AlignedMapping(const AlignedMapping &) = delete;
  AlignedMapping &operator=(const AlignedMapping &) = delete;
  const std::uint8_t *bytes = nullptr;
  std::size_t size = 0;

private:
  void *reserved_ = nullptr;
  std::size_t reserved_size_ = 0;
};

// Touches a byte of each page.
void touch_pages(const std::uint8_t *bytes, std::size_t size);

// The page faults this thread has taken, and of those, the ones that read from the disk.
long faults_so_far();
long faults_from_the_disk();

// The page faults a view of a file the page cache holds takes in each 2 MiB: one where the
// file is held there in a large page, 32 in small pages (a fault each 64 KiB), 2 in pages of
// 1 MiB. The kernel gives a file large pages only where it finds large blocks of memory free,
// which on a busy machine it may not, and under an emulator that maps a guest's views in small
// pieces (qemu-user) a view faults each 64 KiB whatever the pages: what a test expects of the
// views follows what this finds.
std::vector<long> faults_each_2_mib(const std::string &path);

// The same, a letter for each 2 MiB: 'L' where a view maps at a fault or so; 's' where it
// faults each 64 KiB or so; 'm' between, in pages of 128 KiB to 1 MiB, which a view of two
// such stretches may find cheap or dear.
std::string letters_of(const std::vector<long> &faults_each_2_mib);
std::string page_map(const std::string &path);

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
