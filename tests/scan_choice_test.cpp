// On x86-64 the scan takes the first form of its table, the fastest first, that the processor
// runs: judged by the processor's features as the kernel reports them, or under qemu by the
// processor model emulated.

#include "scan_choice.h"

#include <gtest/gtest.h>

namespace {

TEST(TextScan, TakesTheFastestFormThisProcessorRuns) {
  ASSERT_FALSE(scan_choice::kernel_flags().empty()) << "no processor flags in /proc/cpuinfo";
  const runtime::x86_64::Form &chosen =
      runtime::x86_64::fastest_form(runtime::x86_64::processor_features());
  EXPECT_EQ(chosen.name, scan_choice::expected_form());
}

}  // namespace
