// What this process holds and has done, as /proc tells it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The process's resident memory, in KiB.
long resident_kib();

// Read calls this process has made before this one, which is itself one.
long read_calls();

// Where each mapping of `path` in this process starts.
std::vector<std::uintptr_t> mappings_of(const std::string &path);

// The bytes of address space this process holds reserved and unusable: anonymous mappings
// that allow no access.
std::size_t reserved_bytes();
