// The library scan in the DOS program: four bytes at a time, on a 386 in real mode.

#include "i386.h"

#include "../text_scan.h"

namespace runtime {

Tally scan_text(const uint8_t *bytes, size_t size, Source) { return tally_text_i386(bytes, size); }

}  // namespace runtime
