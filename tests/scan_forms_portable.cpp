// The scan's forms on a machine with the portable loop alone.

#include "scan_forms.h"
#include "text_scan.h"

namespace scan_forms {

std::vector<Form> all() {
  return {{"portable", runtime::tally_text}, {"scan", runtime::scan_text}};
}

}  // namespace scan_forms
