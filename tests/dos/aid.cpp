/*
 * Creates files, writes text and decimal numbers to them, and starts child programs through DOS.
 * Callers pass the handle from create to the writers and close it themselves. Standard error must
 * be redirected before run, because the child inherits the handles.
 */
#include "aid.h"

#include "int21.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int run_program(const char *path, void *parameters, int scrambled);

namespace aid {
namespace {

struct [[gnu::packed]] ExecParameters {
  uint16_t environment;  // 0: a copy of ours
  uint16_t tail_offset, tail_segment;
  uint16_t fcb1_offset, fcb1_segment;
  uint16_t fcb2_offset, fcb2_segment;
  uint16_t sp = 0, ss = 0, ip = 0, cs = 0;  // where the program starts, when DOS only loads it
};

// The count byte excludes the closing carriage return.
const char empty_tail[] = {0, '\r'};

}  // namespace

os::Handle create(const char *name) {
  const dos::Reply reply = dos::call(0x3C00, 0, 0, name);
  return reply.failed ? -1 : reply.ax;
}

void write_text(os::Handle handle, const char *text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  os::write(handle, text, length);
}

void write_number(os::Handle handle, int value) {
  // Room for 0 to 9999, filled from the end: 255 leaves at = 1 and writes three bytes, 0 writes
  // one.
  char digits[4];
  int at = 4;
  do digits[--at] = static_cast<char>('0' + value % 10);
  while ((value /= 10) > 0);
  os::write(handle, digits + at, static_cast<size_t>(4 - at));
}

void send_errors_to(const char *name) {
  const os::Handle errors = create(name);
  dos::call(0x4600, static_cast<uint16_t>(errors), os::standard_error, nullptr);  // duplicate
  // Standard error's duplicate keeps the file open.
  os::close(errors);
}

int run(const char *path, bool scrambled_entry) {
  uint16_t segment;
  // In a .COM program CS is also the program segment prefix's segment, whose default FCBs lie at
  // 5Ch and 6Ch.
  asm("movw %%cs, %0" : "=r"(segment));
  ExecParameters parameters{0,       static_cast<uint16_t>(reinterpret_cast<uintptr_t>(empty_tail)),
                            segment, 0x5C,
                            segment, 0x6C,
                            segment};
  return run_program(path, &parameters, scrambled_entry ? 1 : 0);
}

}  // namespace aid
