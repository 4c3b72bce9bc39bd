// SCAN_CHOICE.EXE, a test aid: writes the name of the scan form that the Windows program's
// choice takes on this processor, as the table of forms names it. Linked as maravox.exe is,
// without a C runtime and so without the constructors that one would run before main.

#include "os.h"
#include "scan/x86_64.h"

int main() {
  const char *name = runtime::x86_64::fastest_form(runtime::x86_64::processor_features()).name;
  size_t length = 0;
  while (name[length] != '\0') ++length;
  os::write(os::standard_output, name, length);
  return 0;
}
