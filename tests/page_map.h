// How the page cache holds a file, found from the page faults a mapping of it takes in each
// 2 MiB, the largest page, which follows from the pages it is held in. The tests judge the
// views by it, and the benchmark reports the states it times in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
// pieces (qemu-user) a view faults each 64 KiB whatever the pages. Empty where the file cannot
// be mapped.
std::vector<long> faults_each_2_mib(const std::string &path);

// The same, a letter for each 2 MiB: 'L' where a view maps at a fault or so; 's' where it
// faults each 64 KiB or so; 'm' between, in pages of 128 KiB to 1 MiB, which a view of two
// such stretches may find cheap or dear.
std::string letters_of(const std::vector<long> &faults_each_2_mib);
std::string page_map(const std::string &path);
