// The scan's forms on x86-64: each that this processor runs.

#include "scan/i386.h"
#include "scan/x86_64.h"
#include "scan_forms.h"
#include "text_scan.h"

namespace scan_forms {

std::vector<Form> all() {
  std::vector<Form> forms{{"portable", runtime::tally_text}};
  const unsigned features = runtime::x86_64::processor_features();
  for (const runtime::x86_64::Form &form : runtime::x86_64::forms)
    if ((form.needs & ~features) == 0) forms.push_back({form.name, form.tally});
  forms.push_back({"i386", runtime::tally_text_i386});  // the DOS program's form
  forms.push_back({"scan", runtime::scan_text});
  return forms;
}

}  // namespace scan_forms
