// The library scan on machines without a vector form of their own: the portable loop,
// which the compiler vectorizes as far as the machine allows.

#include "../text_scan.h"

namespace runtime {

Tally scan_text(const uint8_t *bytes, size_t size, Source) { return tally_text(bytes, size); }

}  // namespace runtime
