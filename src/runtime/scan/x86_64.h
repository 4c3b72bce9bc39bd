// The vector forms of the library scan on x86-64, for the scan itself and for the tests,
// which run each of them against the portable loop.
#pragma once

#include "../text_rules.h"

#include <stddef.h>
#include <stdint.h>

namespace runtime::x86_64 {

using TallyForm = Tally (*)(const uint8_t *bytes, size_t size);

// Every x86-64 processor has SSE2.
Tally tally_text_sse2(const uint8_t *bytes, size_t size);

// Only for a processor with AVX2 and POPCNT.
Tally tally_text_avx2(const uint8_t *bytes, size_t size);

// Only for a processor with AVX-512F, AVX-512BW and POPCNT, whose OS keeps their registers.
Tally tally_text_avx512(const uint8_t *bytes, size_t size);

// The fastest form this processor runs.
TallyForm fastest_form();

}  // namespace runtime::x86_64
