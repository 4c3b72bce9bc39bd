// maravox: the Maravox emulator's start-up program. It shows the banner, loads the patch
// library with a row of progress dots, and reports that the Tonelark card was not found.

#include "build_texts.h"
#include "runtime/runtime.h"

#include <stdint.h>

namespace {

// Run state, shared by the phases for the whole run.
char input_file[33];
runtime::TextFile *input;
signed char x;               // each character read; never examined
int16_t fscanf_return_code;  // 1 after a character, end_of_input after the end
int16_t number;              // progress countdown: a dot when it has run out

void initialize() {
  runtime::print("Program Started.\n");
  runtime::print("Maravox (TM) Emulator for the Tonelark (TM)\n");
  runtime::print("Version 0.9B " MARAVOX_MAKER_NOTICE "\n");
  runtime::print("\n");
  runtime::print("I in no way accept any responsibility for the functionality of this program,\n");
  runtime::print("nor any problems it may cause.\n");

  const char name[] = "patchlib.dat";
  for (unsigned i = 0; i < sizeof name; ++i) input_file[i] = name[i];
}

void open_files() {
  input = runtime::open_text(input_file);
  if (input == nullptr) {
    runtime::report_error("Patch Library could not be opened");
    runtime::exit(1);
  }
}

// Runs `passes` passes of the countdown and returns how many dots they produce: one each
// time the countdown, having run from 100 to 0, is found at 0 and starts again.
uint32_t count_down(uint32_t passes) {
  const uint32_t left = static_cast<uint32_t>(number);
  if (passes <= left) {
    number = static_cast<int16_t>(left - passes);
    return 0;
  }
  const uint32_t after_first_dot = passes - left - 1;
  number = static_cast<int16_t>(100 - after_first_dot % 101);
  return 1 + after_first_dot / 101;
}

void calc_output() {
  fscanf_return_code = runtime::scan_char(input, &x);
  runtime::print("\nPlease Wait...Loading patches.");
  number = 100;
  // One pass for every further character and one for the read that meets the end. The
  // passes are taken as many at a time as the stream has at hand, and their dots printed
  // together.
  while (fscanf_return_code != runtime::end_of_input) {
    const runtime::Scan scan = runtime::scan_available(input, &x);
    if (scan.reached_end) fscanf_return_code = runtime::end_of_input;
    runtime::print_repeated(".", count_down(scan.characters + (scan.reached_end ? 1 : 0)));
  }
  // A failed read is not the end of the library: say so rather than go on as if loaded.
  if (runtime::read_failed(input)) {
    runtime::print("\n");
    runtime::report_error("Patch Library could not be read");
    runtime::exit(1);
  }
}

void close_files() {
  runtime::close(input);
  runtime::print("\n");
  runtime::print("\nError on Interupt Tonelark (TM) not found!\n");
  runtime::print("Program ended.\n");
  runtime::print("Questions, Comments?  Please contact me at " MARAVOX_CONTACT ".\n");
}

}  // namespace

int main() {
  initialize();
  open_files();
  calc_output();
  close_files();
  runtime::exit(0);
}
