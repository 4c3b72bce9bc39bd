// Runs of another program, timed, or watched for the memory it takes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Runs `argv` in `folder` with standard output on `out`, and returns how long it took.
double run(const std::vector<std::string> &argv, const std::filesystem::path &folder,
           const std::filesystem::path &out);

// Each -1 where not measured.
struct Memory {
  long peak_kib = -1;       // peak resident memory, mapped views of the library included
  long anonymous_kib = -1;  // the anonymous part: what the program itself holds
};

// Runs `program` in `folder` with standard output on /dev/null, and returns its memory.
Memory memory_of(const std::string &program, const std::filesystem::path &folder);
