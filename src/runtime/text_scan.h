// The library scan: what a block of bytes delivers under the text rules, counted by the
// fastest form this machine has. The build picks the implementation: on x86-64 a choice
// among vector forms made once at run time, in the DOS program four bytes at a time on a 386,
// elsewhere the portable loop.
#pragma once

#include "text_rules.h"

#include <stddef.h>
#include <stdint.h>

namespace runtime {

// Where a block's bytes lie: in the buffer a read has just filled, which the processor's caches
// hold, or in a view of the page cache, which they do not and which is scanned once. A form
// that asks for its bytes ahead asks for them accordingly; the others take both alike.
enum class Source { buffer, view };

Tally scan_text(const uint8_t *bytes, size_t size, Source source);

}  // namespace runtime
