// The library scan on x86-64: SSE2, AVX2 and AVX-512 forms of the portable loop, and the
// choice among them (the first of the table in x86_64.h that the processor runs), made on the
// first block and kept.
//
// Every form asks for each cache line 8 KiB before it reaches it. The processor's own
// prefetcher stops at the end of each 4 KiB page; a view of large pages is scanned 12-17%
// faster with the hint (1 GiB, medians of 9). A view's bytes come from memory and are scanned
// once: they are asked for non-temporally, which leaves the outer caches to what the program
// uses again, and a view of 1 GiB was scanned 4-5% faster so than into every cache. A block
// just read lies in the second-level cache already: asked for so, it was scanned 1-4% slower.
//
// The compiler is told to unroll the four vectors of a round: GCC otherwise keeps the
// four counters in memory and counted at half clang's speed (AVX2 35.8 ms a GiB against 16.2,
// from the second-level cache); unrolled, 20.1 and 16.5.
//
// Every form counts in spans of 64 rounds of four vectors. Each 8-bit lane of the four
// counters then holds at most 64 carriage returns, and two counters added at most 128, so no
// lane wraps before the span's sum widens them. A Ctrl-Z anywhere in a span leaves the span
// to single vectors, and the vector that holds it to the byte loop, which finds its place.

#include "x86_64.h"

#include "../text_scan.h"

#include <immintrin.h>

namespace runtime {
namespace x86_64 {
namespace {

constexpr size_t prefetch_distance = 8 << 10;
constexpr size_t line = 64;

// Asks for the `lines` cache lines at `at` plus the prefetch distance, in the way that suits
// their source. A hint: it neither faults nor fails where nothing is mapped.
template <Source source> inline void prefetch_ahead(const uint8_t *at, size_t lines) {
  for (size_t i = 0; i < lines; ++i) {
    const char *ahead = reinterpret_cast<const char *>(at + prefetch_distance + i * line);
    if constexpr (source == Source::view)
      _mm_prefetch(ahead, _MM_HINT_NTA);
    else
      _mm_prefetch(ahead, _MM_HINT_T0);
  }
}

}  // namespace

template <Source source> Tally tally_text_sse2(const uint8_t *bytes, size_t size) {
  constexpr size_t width = sizeof(__m128i), span = rounds_per_span * 4 * width;
  const __m128i returns = _mm_set1_epi8(carriage_return);
  const __m128i stops = _mm_set1_epi8(end_of_text);
  const __m128i zero = _mm_setzero_si128();
  size_t done = 0, dropped = 0;
  for (; size - done >= span; done += span) {
    __m128i count[4] = {zero, zero, zero, zero};
    __m128i stop = zero;
    for (const uint8_t *at = bytes + done; at != bytes + done + span; at += 4 * width) {
      prefetch_ahead<source>(at, 4 * width / line);
#pragma GCC unroll 4
      for (size_t v = 0; v < 4; ++v) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + v * width));
        count[v] = _mm_sub_epi8(count[v], _mm_cmpeq_epi8(chunk, returns));
        stop = _mm_or_si128(stop, _mm_cmpeq_epi8(chunk, stops));
      }
    }
    if (_mm_movemask_epi8(stop) != 0) break;
    const __m128i sums = _mm_add_epi64(_mm_sad_epu8(_mm_add_epi8(count[0], count[1]), zero),
                                       _mm_sad_epu8(_mm_add_epi8(count[2], count[3]), zero));
    dropped += static_cast<size_t>(_mm_cvtsi128_si64(sums)) +
               static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
  for (; size - done >= width; done += width) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + done));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, stops)) != 0) break;
    const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, returns));
    dropped += static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(found)));
  }
  return tally_bytes(bytes, size, done, dropped);
}

template <Source source>
__attribute__((target("avx2,popcnt"))) Tally tally_text_avx2(const uint8_t *bytes, size_t size) {
  constexpr size_t width = sizeof(__m256i), span = rounds_per_span * 4 * width;
  const __m256i returns = _mm256_set1_epi8(carriage_return);
  const __m256i stops = _mm256_set1_epi8(end_of_text);
  const __m256i zero = _mm256_setzero_si256();
  size_t done = 0, dropped = 0;
  for (; size - done >= span; done += span) {
    __m256i count[4] = {zero, zero, zero, zero};
    __m256i stop = zero;
    for (const uint8_t *at = bytes + done; at != bytes + done + span; at += 4 * width) {
      prefetch_ahead<source>(at, 4 * width / line);
#pragma GCC unroll 4
      for (size_t v = 0; v < 4; ++v) {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + v * width));
        count[v] = _mm256_sub_epi8(count[v], _mm256_cmpeq_epi8(chunk, returns));
        stop = _mm256_or_si256(stop, _mm256_cmpeq_epi8(chunk, stops));
      }
    }
    if (!_mm256_testz_si256(stop, stop)) break;
    const __m256i sums =
        _mm256_add_epi64(_mm256_sad_epu8(_mm256_add_epi8(count[0], count[1]), zero),
                         _mm256_sad_epu8(_mm256_add_epi8(count[2], count[3]), zero));
    const __m128i halves =
        _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    dropped += static_cast<size_t>(_mm_cvtsi128_si64(halves)) +
               static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
  }
  for (; size - done >= width; done += width) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + done));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, stops)) != 0) break;
    const int found = _mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, returns));
    dropped += static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(found)));
  }
  return tally_bytes(bytes, size, done, dropped);
}

// Compares go to mask registers: a round of a vector takes two vector operations, not four,
// and a block just read in is counted about a fifth faster than by the AVX2 form.
template <Source source>
__attribute__((target("avx512f,avx512bw,popcnt"))) Tally tally_text_avx512(const uint8_t *bytes,
                                                                           size_t size) {
  constexpr size_t width = sizeof(__m512i), span = rounds_per_span * 4 * width;
  const __m512i returns = _mm512_set1_epi8(carriage_return);
  const __m512i stops = _mm512_set1_epi8(end_of_text);
  const __m512i one = _mm512_set1_epi8(1);
  const __m512i zero = _mm512_setzero_si512();
  size_t done = 0, dropped = 0;
  for (; size - done >= span; done += span) {
    __m512i count[4] = {zero, zero, zero, zero};
    __mmask64 stop = 0;
    for (const uint8_t *at = bytes + done; at != bytes + done + span; at += 4 * width) {
      prefetch_ahead<source>(at, 4 * width / line);
#pragma GCC unroll 4
      for (size_t v = 0; v < 4; ++v) {
        const __m512i chunk = _mm512_loadu_si512(at + v * width);
        count[v] =
            _mm512_mask_add_epi8(count[v], _mm512_cmpeq_epi8_mask(chunk, returns), count[v], one);
        stop |= _mm512_cmpeq_epi8_mask(chunk, stops);
      }
    }
    if (stop != 0) break;
    const __m512i sums =
        _mm512_add_epi64(_mm512_sad_epu8(_mm512_add_epi8(count[0], count[1]), zero),
                         _mm512_sad_epu8(_mm512_add_epi8(count[2], count[3]), zero));
    // Halves taken apart by hand: GCC's own reduction and cast leave a lane undefined and
    // warn of it.
    const __m256i half = _mm256_add_epi64(_mm512_maskz_extracti64x4_epi64(0xFF, sums, 0),
                                          _mm512_maskz_extracti64x4_epi64(0xFF, sums, 1));
    const __m128i quarter =
        _mm_add_epi64(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
    dropped += static_cast<size_t>(_mm_cvtsi128_si64(quarter)) +
               static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(quarter, quarter)));
  }
  for (; size - done >= width; done += width) {
    const __m512i chunk = _mm512_loadu_si512(bytes + done);
    if (_mm512_cmpeq_epi8_mask(chunk, stops) != 0) break;
    dropped += static_cast<size_t>(__builtin_popcountll(_mm512_cmpeq_epi8_mask(chunk, returns)));
  }
  return tally_bytes(bytes, size, done, dropped);
}

template Tally tally_text_sse2<Source::buffer>(const uint8_t *, size_t);
template Tally tally_text_sse2<Source::view>(const uint8_t *, size_t);
template Tally tally_text_avx2<Source::buffer>(const uint8_t *, size_t);
template Tally tally_text_avx2<Source::view>(const uint8_t *, size_t);
template Tally tally_text_avx512<Source::buffer>(const uint8_t *, size_t);
template Tally tally_text_avx512<Source::view>(const uint8_t *, size_t);

unsigned processor_features() {
  __builtin_cpu_init();
  // Each by name: __builtin_cpu_supports takes only a literal.
  return (__builtin_cpu_supports("popcnt") ? popcnt : 0u) |
         (__builtin_cpu_supports("avx2") ? avx2 : 0u) |
         (__builtin_cpu_supports("avx512f") ? avx512f : 0u) |
         (__builtin_cpu_supports("avx512bw") ? avx512bw : 0u);
}

const Form &fastest_form(unsigned features) {
  for (const Form &form : forms)
    if ((form.needs & ~features) == 0) return form;
  return forms[sizeof forms / sizeof forms[0] - 1];  // needs nothing: never reached
}

}  // namespace x86_64

namespace {

const x86_64::Form *chosen_form;

}  // namespace

Tally scan_text(const uint8_t *bytes, size_t size, Source source) {
  if (chosen_form == nullptr) chosen_form = &x86_64::fastest_form(x86_64::processor_features());
  return chosen_form->tally(source)(bytes, size);
}

}  // namespace runtime
