// RUNNER.COM, a test aid: `RUNNER program [/M] [/H] [/D] [/R] [/S] [/C]` runs the program with its
// standard error sent to STDERR.TXT, writes the program's exit code to EXIT.TXT, and exits with
// that code. DOSBox's shell can redirect standard output but not standard error.
//   /M  sends standard error where standard output goes instead of to STDERR.TXT;
//   /H  leaves the program no free file handle, so that its first open fails;
//   /D  fills the free memory with a non-zero pattern first, as DOS leaves it after other
//       programs, where DOSBox starts with it zeroed;
//   /R  makes every read of a file the program opened fail (read_fault.S);
//   /S  starts the program with the registers and flags that DOS promises nothing about
//       scrambled: high words set, the direction flag set (exec.S);
//   /C  starts the program with standard output closed.

#include "aid.h"
#include "int21.h"
#include "os.h"

#include <stdint.h>

extern "C" void install_read_fault();
extern "C" void remove_read_fault();

namespace {

char path[128];

struct Options {
  bool merge_errors;
  bool no_free_handle;
  bool dirty_memory;
  bool failing_reads;
  bool scrambled_entry;
  bool closed_output;
};

// The command tail: a length byte at offset 0x80 of the program segment prefix, then text.
Options read_command_tail() {
  const char *tail = reinterpret_cast<const char *>(0x81);
  const int length = *reinterpret_cast<const uint8_t *>(0x80);
  int from = 0;
  while (from < length && tail[from] == ' ') ++from;
  int used = 0;
  while (from < length && tail[from] != ' ' && tail[from] != '\r' && used + 1 < int{sizeof path})
    path[used++] = tail[from++];
  Options options{false, false, false, false, false, false};
  for (; from + 1 < length; ++from) {
    if (tail[from] != '/') continue;
    switch (tail[from + 1] | 0x20) {
    case 'm':
      options.merge_errors = true;
      break;
    case 'h':
      options.no_free_handle = true;
      break;
    case 'd':
      options.dirty_memory = true;
      break;
    case 'r':
      options.failing_reads = true;
      break;
    case 's':
      options.scrambled_entry = true;
      break;
    case 'c':
      options.closed_output = true;
      break;
    }
  }
  return options;
}

// A child inherits the first 20 slots of our handle table. Growing the table to 30 keeps a
// slot for EXEC to open the program with, while slots 5 to 19 are taken by copies of
// standard output.
void take_inherited_handles() {
  dos::call(0x6700, 30, 0, nullptr);
  for (;;) {
    const dos::Reply copy = dos::call(0x4500, os::standard_output, 0, nullptr);
    if (copy.failed) return;
    if (copy.ax >= 19) return;
  }
}

// Fills `paragraphs` 16-byte paragraphs from `segment` on with `pattern`.
void fill_paragraphs(uint16_t segment, uint16_t paragraphs, uint8_t pattern) {
  while (paragraphs > 0) {
    const uint16_t run = paragraphs > 0x800 ? 0x800 : paragraphs;  // 32 KiB at a time
    uint16_t bytes = static_cast<uint16_t>(run * 16);
    asm volatile("pushw %%es\n\t"
                 "movw %[segment], %%es\n\t"
                 "xorw %%di, %%di\n\t"
                 "rep stosb\n\t"
                 "popw %%es"
                 : "+c"(bytes)
                 : [segment] "r"(segment), "a"(pattern)
                 : "di", "memory");
    segment = static_cast<uint16_t>(segment + run);
    paragraphs = static_cast<uint16_t>(paragraphs - run);
  }
}

// Asks DOS for more memory than there is: the call fails and tells the largest free block.
uint16_t largest_free_block() {
  uint16_t paragraphs = 0xFFFF;
  uint16_t ax = 0x4800;
  asm volatile("int $0x21" : "+a"(ax), "+b"(paragraphs) : : "cc", "memory");
  return paragraphs;
}

void free_block(uint16_t segment) {
  uint16_t ax = 0x4900;
  asm volatile("pushw %%es\n\t"
               "movw %[segment], %%es\n\t"
               "int $0x21\n\t"
               "popw %%es"
               : "+a"(ax)
               : [segment] "r"(segment)
               : "cc", "memory");
}

// Takes the largest free block, which is where EXEC will put the program, fills it and gives
// it back.
void dirty_free_memory() {
  const uint16_t paragraphs = largest_free_block();
  const dos::Reply block = dos::call(0x4800, paragraphs, 0, nullptr);
  if (block.failed) return;
  fill_paragraphs(block.ax, paragraphs, 0xA5);
  free_block(block.ax);
}

}  // namespace

int main() {
  const Options options = read_command_tail();

  // Force-duplicates a handle onto standard error.
  if (options.merge_errors) {
    dos::call(0x4600, os::standard_output, os::standard_error, nullptr);
  } else {
    aid::send_errors_to("STDERR.TXT");
  }

  dos::call(0x4A00, 0x1000, 0, nullptr);  // keep 64 KiB, give the rest to the child
  if (options.no_free_handle) take_inherited_handles();
  if (options.dirty_memory) dirty_free_memory();
  if (options.failing_reads) install_read_fault();
  if (options.closed_output) os::close(os::standard_output);
  const int status = aid::run(path, options.scrambled_entry);
  if (options.failing_reads) remove_read_fault();

  const os::Handle exit_file = aid::create("EXIT.TXT");
  aid::write_number(exit_file, status < 0 ? 255 : status);
  os::close(exit_file);
  os::exit(status < 0 ? 255 : status);
}
