// SCAN_CHOICE.EXE, a test aid: writes the name of the scan form that the Windows program's
// choice takes on this processor, "avx512", "avx2" or "sse2". Linked as maravox.exe is, without a C
// runtime and so without the constructors that one would run before main.

#include "os.h"
#include "scan/x86_64.h"

namespace {

template <size_t size> void say(const char (&name)[size]) {
  os::write(os::standard_output, name, size - 1);
}

}  // namespace

int main() {
  const runtime::x86_64::TallyForm form = runtime::x86_64::fastest_form();
  if (form == runtime::x86_64::tally_text_avx512) {
    say("avx512");
  } else if (form == runtime::x86_64::tally_text_avx2) {
    say("avx2");
  } else if (form == runtime::x86_64::tally_text_sse2) {
    say("sse2");
  } else {
    say("neither");
  }
  return 0;
}
