// The static tarballs: this processor's and one for each processor that cmake/processors.txt
// gives one, as cmake/package-static.cmake lists them (static_tarballs.inc, written by CMake).

#pragma once

#include <ostream>
#include <string>
#include <vector>

struct StaticTarball {
  std::string arch;      // the processor, as the tarball's name has it
  std::string path;      // the tarball
  std::string emulator;  // what runs its program here; "" where this machine runs it
  std::string built;     // the processor's own program of this build, dynamically linked
  bool pie;              // static-pie, as cmake/processors.txt says; else at a fixed address
};

inline void PrintTo(const StaticTarball &tarball, std::ostream *out) { *out << tarball.arch; }

inline const std::vector<StaticTarball> &static_tarballs() {
  static const std::vector<StaticTarball> tarballs = {
#include "static_tarballs.inc"
  };
  return tarballs;
}
