// The scan form that the choice among them should take on this processor, found from its
// features as the kernel reports them (the flags of /proc/cpuinfo), not as the choice reads
// them. Under qemu-user, which shows the host's /proc/cpuinfo, the processor emulated is
// another: the test's command then names the form its model calls for, in
// MARAVOX_EMULATED_SCAN_FORM.
#pragma once

#include "runtime/scan/x86_64.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace scan_choice {

// The kernel's name for each feature a form may need.
struct FlagName {
  runtime::x86_64::Feature feature;
  const char *flag;
};
constexpr FlagName flag_names[] = {{runtime::x86_64::popcnt, "popcnt"},
                                   {runtime::x86_64::avx2, "avx2"},
                                   {runtime::x86_64::avx512f, "avx512f"},
                                   {runtime::x86_64::avx512bw, "avx512bw"}};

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

// Whether the kernel reports every feature of `needs`. A feature the kernel's names above do
// not cover counts as absent, so that the test fails on it rather than passes.
inline bool reported(unsigned needs, const std::set<std::string> &flags) {
  for (const FlagName &name : flag_names)
    if ((needs & name.feature) != 0 && flags.count(name.flag) != 0)
      needs &= ~unsigned{name.feature};
  return needs == 0;
}

// The name of the first form in the table of forms whose needs the kernel reports, or that
// MARAVOX_EMULATED_SCAN_FORM names.
inline std::string expected_form() {
  if (const char *emulated = std::getenv("MARAVOX_EMULATED_SCAN_FORM")) return emulated;
  const std::set<std::string> flags = kernel_flags();
  for (const runtime::x86_64::Form &form : runtime::x86_64::forms)
    if (reported(form.needs, flags)) return form.name;
  return "none";
}

}  // namespace scan_choice
