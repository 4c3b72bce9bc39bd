// RUNNER.COM, a test aid: `RUNNER program` runs the program with its standard error sent to
// STDERR.TXT, writes the program's exit code to EXIT.TXT, and exits with that code. DOSBox's
// shell can redirect standard output but not standard error. `RUNNER program /M` sends
// standard error where standard output goes instead.

#include "int21.h"
#include "os.h"

#include <stdint.h>

extern "C" int run_program(const char *path, const void *parameters);

namespace {

char path[128];

struct [[gnu::packed]] ExecParameters {
  uint16_t environment;  // 0: a copy of ours
  uint16_t tail_offset, tail_segment;
  uint16_t fcb1_offset, fcb1_segment;
  uint16_t fcb2_offset, fcb2_segment;
};

const char empty_tail[] = {0, '\r'};

os::Handle create(const char *name) {
  const dos::Reply reply = dos::call(0x3C00, 0, 0, name);
  return reply.failed ? -1 : reply.ax;
}

void write_number(os::Handle handle, int value) {
  char digits[4];
  int length = 0;
  do digits[length++] = static_cast<char>('0' + value % 10);
  while ((value /= 10) > 0);
  for (char *a = digits, *b = digits + length - 1; a < b; ++a, --b) {
    const char keep = *a;
    *a = *b;
    *b = keep;
  }
  os::write(handle, digits, static_cast<size_t>(length));
}

}  // namespace

int main() {
  // The command tail: a length byte at offset 0x80 of the program segment prefix, then text.
  const char *tail = reinterpret_cast<const char *>(0x81);
  const int length = *reinterpret_cast<const uint8_t *>(0x80);
  int from = 0;
  while (from < length && tail[from] == ' ') ++from;
  int used = 0;
  while (from < length && tail[from] != ' ' && tail[from] != '\r' && used + 1 < int{sizeof path})
    path[used++] = tail[from++];
  while (from < length && tail[from] == ' ') ++from;
  const bool merge = from + 1 < length && tail[from] == '/' && (tail[from + 1] | 0x20) == 'm';

  // Force-duplicates a handle onto standard error.
  if (merge) {
    dos::call(0x4600, os::standard_output, os::standard_error, nullptr);
  } else {
    const os::Handle errors = create("STDERR.TXT");
    dos::call(0x4600, static_cast<uint16_t>(errors), os::standard_error, nullptr);
    os::close(errors);
  }

  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  dos::call(0x4A00, 0x1000, 0, nullptr);  // keep 64 KiB, give the rest to the child
  const ExecParameters parameters{
      0,       static_cast<uint16_t>(reinterpret_cast<uintptr_t>(empty_tail)),
      segment, 0x5C,
      segment, 0x6C,
      segment};
  const int status = run_program(path, &parameters);

  const os::Handle exit_file = create("EXIT.TXT");
  write_number(exit_file, status < 0 ? 255 : status);
  os::close(exit_file);
  os::exit(status < 0 ? 255 : status);
}
