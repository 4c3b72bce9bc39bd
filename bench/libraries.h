// The libraries the benchmark times, and the states it puts them in: written afresh in writes
// of a given size, dropped from the page cache, out of the processor's caches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

// Writes `size` bytes of DOS text afresh, `chunk` bytes a write (a MiB at most), and waits
// until they are on the disk, so that no writeback runs under the timed runs.
void write_library(const std::filesystem::path &path, std::uintmax_t size, std::size_t chunk);

// Writes the library unless it is already there.
void make_library(const std::filesystem::path &path, std::uintmax_t size);

// Drops the file's pages from the page cache, and returns the share of them still there.
double evict(const std::filesystem::path &path);

// Overwrites more memory than the processor's last-level cache holds, so that a run that
// follows finds none of the last run's library there.
void clear_processor_caches();

// The readahead of the disk that holds `path`, in KiB, or -1 when the system does not say:
// how far ahead of cat the kernel reads, and so how busy cat keeps the disk in the cold runs.
long readahead_kib(const std::filesystem::path &path);
