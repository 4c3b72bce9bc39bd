// The scan's forms on x86-64.

#include "scan/i386.h"
#include "scan/x86_64.h"
#include "scan_forms.h"
#include "text_scan.h"

namespace scan_forms {

namespace {

// Lists the scan's forms for the tests, leaving out those whose instructions this processor lacks,
// since calling one would stop the test process with an illegal instruction. Each of the two
// checks guards one entry.
bool has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

bool has_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("popcnt");
}

}  // namespace

std::vector<Form> all() {
  // SSE2 belongs to the x86-64 baseline, so this form needs no check.
  std::vector<Form> forms{{"portable", runtime::tally_text},
                          {"sse2", runtime::x86_64::tally_text_sse2}};
  if (has_avx2()) forms.push_back({"avx2", runtime::x86_64::tally_text_avx2});
  if (has_avx512()) forms.push_back({"avx512", runtime::x86_64::tally_text_avx512});
  forms.push_back({"i386", runtime::tally_text_i386});  // the DOS program's form
  forms.push_back({"scan", runtime::scan_text});
  return forms;
}

}  // namespace scan_forms
