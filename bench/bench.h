// What every part of the benchmark shares: its units, and how it stops when a step fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

constexpr std::uintmax_t mib = std::uintmax_t{1} << 20;
constexpr double gib = double(std::uintmax_t{1} << 30);

[[noreturn]] inline void fail(const std::string &what) {
  std::fprintf(stderr, "%s failed\n", what.c_str());
  std::exit(2);
}
