// The library scan: what a block of bytes delivers under the text rules, counted by the
// fastest form this machine has. The build picks the implementation: on x86-64 a choice
// among vector forms made once at run time, in the DOS program four bytes at a time on a 386,
// elsewhere the portable loop.
#pragma once

#include "text_rules.h"

#include <stddef.h>
#include <stdint.h>

namespace runtime {

Tally scan_text(const uint8_t *bytes, size_t size);

}  // namespace runtime
