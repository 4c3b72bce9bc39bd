// The scan's forms on x86-64: each that this processor runs.

#include "scan/i386.h"
#include "scan/x86_64.h"
#include "scan_forms.h"
#include "text_scan.h"

namespace scan_forms {

// Builds the list of scan forms to test from the features this processor reports. Table forms
// whose needs are met enter twice, once for buffers and once for views, between the portable loop
// and the i386 form. The closing scan entries take their vector and span from the form that
// fastest_form picks for the same features.
std::vector<Form> all() {
  constexpr std::size_t chunk = runtime::text_chunk;
  std::vector<Form> forms{{"portable", runtime::tally_text, chunk, chunk}};
  const unsigned features = runtime::x86_64::processor_features();
  for (const runtime::x86_64::Form &form : runtime::x86_64::forms) {
    // Skips a form if any needed bit is absent: needs 0110 with features 0010 leaves 0100.
    if ((form.needs & ~features) != 0) continue;
    forms.push_back({form.name, form.of_buffer, form.vector, form.span()});
    forms.push_back(
        {std::string(form.name) + " of a view", form.of_view, form.vector, form.span()});
  }
  // The DOS program's form, a word at a time.
  forms.push_back({"i386", runtime::tally_text_i386, sizeof(std::uint32_t),
                   runtime::i386_scan::words_per_span * sizeof(std::uint32_t)});
  const runtime::x86_64::Form &chosen = runtime::x86_64::fastest_form(features);
  forms.push_back({"scan of a buffer", scan_of_buffer, chosen.vector, chosen.span()});
  forms.push_back({"scan of a view", scan_of_view, chosen.vector, chosen.span()});
  return forms;
}

}  // namespace scan_forms
