// Fuzz target: random libraries, read through random splits of the source, must deliver
// exactly what the model of the DOS text rules delivers, and the program must show one
// dot for every 101 of those characters. Each form of the block scan, called directly, must
// count the library as the model does.
//
// Input: a byte n, then n % 8 + 1 bytes of read sizes (each byte + 1), a byte of flags (bit 0:
// the read at the end fails; the others: which reads are single characters), then the library.
// When n / 8 is not 0, the library is lent in views of n / 8 times the first read size, and a
// byte before the library, when not 0, cuts the file short under them: at the take numbered
// its low three bits + 1, to its top five bits in 32nds of the library.

#include "expected_output.h"
#include "fake_os.h"
#include "runtime/runtime.h"
#include "scan_forms.h"
#include "text_model.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

int maravox_main();  // the program's main, renamed for this build

namespace {

using fake_os::record;
using fake_os::script;

void check(bool condition) {
  if (!condition) std::abort();
}

// The bytes the runtime was given: the whole library, unless a cut under a view left reads to
// go on from a point; they then ended at that point or at the cut, whichever came later.
std::string given(const std::string &library) {
  if (fake_os::record.lost_views == 0) return library;
  return library.substr(0, std::max(script.cut_to, fake_os::record.resumed_at));
}

// Reads the library through, single characters and whole scans as `pattern` says. What it
// delivers must be the start of `delivered`; returns how much of it.
std::size_t read_through(const std::string &delivered, std::uint8_t pattern) {
  runtime::TextFile *file = runtime::open_text("patchlib.dat");
  check(file != nullptr);
  std::size_t at = 0;
  for (unsigned turn = 0;; ++turn) {
    signed char c = 0;
    if ((pattern >> (turn % 7 + 1)) & 1) {
      if (runtime::scan_char(file, &c) != 1) break;
      check(at < delivered.size() && static_cast<char>(c) == delivered[at]);
      ++at;
    } else {
      const runtime::Scan scan = runtime::scan_available(file, &c);
      at += scan.characters;
      check(at <= delivered.size());
      if (scan.characters > 0) check(static_cast<char>(c) == delivered[at - 1]);
      if (scan.reached_end) break;
    }
  }
  signed char c = 0;
  check(runtime::scan_char(file, &c) == runtime::end_of_input);
  runtime::close(file);
  return at;
}

// Every form of the scan on the library, in a buffer that ends with it.
void check_scan_forms(const std::string &library) {
  const std::vector<std::uint8_t> bytes(library.begin(), library.end());
  const runtime::Tally want = scan_forms::model(library);
  for (const scan_forms::Form &form : scan_forms::all())
    check(scan_forms::same(form.tally(bytes.data(), bytes.size()), want));
}

int run_program() {
  record = fake_os::Record{};
  try {
    maravox_main();
  } catch (const fake_os::Exited &exited) {
    return exited.status;
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t sizes = data[0] % 8 + 1, views = data[0] / 8;
  const std::size_t head = 2 + sizes + (views > 0 ? 1 : 0);
  if (size < head) return 0;
  script = fake_os::Script{};
  for (std::size_t i = 0; i < sizes; ++i) script.chunks.push_back(data[1 + i] + 1u);
  const std::uint8_t flags = data[1 + sizes];
  script.read_fails_at_end = flags & 1;
  const std::string library(reinterpret_cast<const char *>(data) + head, size - head);
  script.view_size = views * script.chunks[0];
  if (views > 0 && data[2 + sizes] != 0) {
    script.cut_at_take = data[2 + sizes] % 8 + 1;
    script.cut_to = library.size() * (data[2 + sizes] / 8) / 32;
  }

  check_scan_forms(library);
  const std::string whole = text_model::delivered(library);

  // Each run starts from the library as it was: a cut in the last one shortened it.
  script.library = library;
  fake_os::record = fake_os::Record{};
  const std::size_t read = read_through(whole, flags);
  check(read == text_model::characters_in(given(library)));

  script.library = library;
  const int status = run_program();
  const text_model::Reading delivered = text_model::read_text(given(library));
  const bool read_fails = script.read_fails_at_end && !delivered.ended_by_ctrl_z;
  const std::size_t dots = delivered.characters / 101;
  if (read_fails) {
    check(status == 1);
    check(fake_os::written_to(os::standard_output) ==
          expected::banner + expected::loading(dots) + "\n");
    check(fake_os::written_to(os::standard_error) ==
          std::string("Patch Library could not be read: ") + fake_os::error_message + "\n");
  } else {
    check(status == 0);
    check(fake_os::written_to(os::standard_output) == expected::complete_run(dots));
    check(fake_os::written_to(os::standard_error).empty());
  }
  return 0;
}
