// On x86-64 the scan takes the form that a processor's features call for, the widest vectors
// it runs: judged for every set of the features a form may need, and on this processor by its
// features as the kernel reports them, or under qemu by the processor model emulated.

#include "scan_choice.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>

namespace {

using runtime::x86_64::fastest_form;

TEST(TextScan, TakesTheFormEachSetOfFeaturesCallsFor) {
  constexpr std::size_t names = std::size(scan_choice::flag_names);
  for (unsigned set = 0; set < 1u << names; ++set) {
    unsigned features = 0;
    std::string named;
    for (std::size_t i = 0; i < names; ++i) {
      if ((set >> i & 1) == 0) continue;
      features |= scan_choice::flag_names[i].feature;
      named += std::string(" ") + scan_choice::flag_names[i].flag;
    }
    EXPECT_EQ(fastest_form(features).name, scan_choice::form_for(features)) << "with" << named;
  }
}

TEST(TextScan, TakesTheFormThisProcessorCallsFor) {
  ASSERT_FALSE(scan_choice::kernel_flags().empty()) << "no processor flags in /proc/cpuinfo";
  EXPECT_EQ(fastest_form(runtime::x86_64::processor_features()).name, scan_choice::expected_form());
}

}  // namespace
