// The vector forms of the library scan on x86-64, what each needs of the processor, and the
// choice among them, for the scan itself and for the tests, which run each form against a
// model and the choice on processors of several kinds.
#pragma once

#include "../text_rules.h"
#include "../text_scan.h"

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

namespace runtime::x86_64 {

using TallyForm = Tally (*)(const uint8_t *bytes, size_t size);

// Each form in two, for the two sources of its bytes, which it asks for ahead in two ways.

// Every x86-64 processor has SSE2.
template <Source source> Tally tally_text_sse2(const uint8_t *bytes, size_t size);

// Only for a processor with AVX2 and POPCNT.
template <Source source>
__attribute__((target("avx2,popcnt"))) Tally tally_text_avx2(const uint8_t *bytes, size_t size);

// Only for a processor with AVX-512F, AVX-512BW and POPCNT, whose OS keeps their registers.
template <Source source>
__attribute__((target("avx512f,avx512bw,popcnt"))) Tally tally_text_avx512(const uint8_t *bytes,
                                                                           size_t size);

// What a form may need of the processor beyond SSE2, which every x86-64 processor has, each as
// GCC's __builtin_cpu_supports and the kernel's processor flags name it.
enum Feature : unsigned { popcnt = 1u << 0, avx2 = 1u << 1, avx512f = 1u << 2, avx512bw = 1u << 3 };

// The features this processor has (those of AVX only where the OS keeps their registers).
unsigned processor_features();

// Every form counts in spans of this many rounds of four vectors (see x86_64.cpp).
constexpr size_t rounds_per_span = 64;

struct Form {
  const char *name;
  TallyForm of_buffer;  // for a block a read has filled
  TallyForm of_view;    // for a view of the page cache
  unsigned needs;       // Features
  size_t vector;        // bytes compared at once

  constexpr size_t span() const { return rounds_per_span * 4 * vector; }
  constexpr TallyForm tally(Source source) const {
    return source == Source::view ? of_view : of_buffer;
  }
};

// The forms, the fastest first. A new form is one row, in its place.
inline constexpr Form forms[] = {
    {"avx512", tally_text_avx512<Source::buffer>, tally_text_avx512<Source::view>,
     avx512f | avx512bw | popcnt, sizeof(__m512i)},
    {"avx2", tally_text_avx2<Source::buffer>, tally_text_avx2<Source::view>, avx2 | popcnt,
     sizeof(__m256i)},
    {"sse2", tally_text_sse2<Source::buffer>, tally_text_sse2<Source::view>, 0, sizeof(__m128i)},
};

// The first of `forms` that a processor with `features` runs.
const Form &fastest_form(unsigned features);

}  // namespace runtime::x86_64
