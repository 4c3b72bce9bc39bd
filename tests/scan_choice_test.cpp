// On x86-64 the scan takes the widest form the processor runs.

#include "scan/x86_64.h"

#include <gtest/gtest.h>

namespace {

// Works out the expected form from the processor's feature bits and compares function pointers.
// AVX-512 goes before AVX2, and without popcnt the answer is the SSE2 form, whatever vector
// instructions there are.
TEST(TextScan, ChoosesTheWidestFormTheProcessorRuns) {
  __builtin_cpu_init();
  const bool popcnt = __builtin_cpu_supports("popcnt");
  const bool avx512 =
      popcnt && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  const bool avx2 = popcnt && __builtin_cpu_supports("avx2");
  const runtime::x86_64::TallyForm expected = avx512 ? runtime::x86_64::tally_text_avx512
                                              : avx2 ? runtime::x86_64::tally_text_avx2
                                                     : runtime::x86_64::tally_text_sse2;
  EXPECT_EQ(runtime::x86_64::fastest_form(), expected);
}

}  // namespace
