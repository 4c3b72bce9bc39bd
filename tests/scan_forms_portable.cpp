// The scan's forms on a machine with the portable loop alone.

#include "scan_forms.h"
#include "text_scan.h"

namespace scan_forms {

std::vector<Form> all() {
  constexpr std::size_t chunk = runtime::text_chunk;
  return {{"portable", runtime::tally_text, chunk, chunk},
          {"scan of a buffer", scan_of_buffer, chunk, chunk},
          {"scan of a view", scan_of_view, chunk, chunk}};
}

}  // namespace scan_forms
