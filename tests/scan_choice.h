// The scan form that a processor should run, written here from what each form needs, apart
// from the scan's table and its order, and the features of this processor as the kernel
// reports them (the flags of /proc/cpuinfo), not as the choice reads them. Under qemu-user,
// which shows the host's /proc/cpuinfo, the processor emulated is another: the test's command
// then names the form its model calls for, in MARAVOX_EMULATED_SCAN_FORM.
#pragma once

#include "runtime/scan/x86_64.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace scan_choice {

using namespace runtime::x86_64;

// The kernel's name for each feature a form may need.
struct FlagName {
  Feature feature;
  const char *flag;
};
constexpr FlagName flag_names[] = {
    {popcnt, "popcnt"}, {avx2, "avx2"}, {avx512f, "avx512f"}, {avx512bw, "avx512bw"}};

// The flags of the first processor in /proc/cpuinfo.
inline std::set<std::string> kernel_flags() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::set<std::string> flags;
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (std::string flag; words >> flag;) flags.insert(flag);
    break;
  }
  return flags;
}

// The features the kernel reports for this processor. A feature the names above do not cover
// counts as absent, so that the test fails on it rather than passes.
inline unsigned kernel_features() {
  const std::set<std::string> flags = kernel_flags();
  unsigned features = 0;
  for (const FlagName &name : flag_names)
    if (flags.count(name.flag) != 0) features |= name.feature;
  return features;
}

// The form a processor with `features` should run: the widest vectors it can count with.
inline std::string form_for(unsigned features) {
  const auto has = [features](unsigned needs) { return (features & needs) == needs; };
  if (has(avx512f | avx512bw | popcnt)) return "avx512";
  if (has(avx2 | popcnt)) return "avx2";
  return "sse2";  // every x86-64 processor
}

// The form this processor should run, or the one MARAVOX_EMULATED_SCAN_FORM names.
inline std::string expected_form() {
  if (const char *emulated = std::getenv("MARAVOX_EMULATED_SCAN_FORM")) return emulated;
  return form_for(kernel_features());
}

}  // namespace scan_choice
