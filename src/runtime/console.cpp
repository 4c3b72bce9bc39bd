// Console output: standard output and standard error as DOS text streams.
//
// A newline goes out as the platform's own. Standard error, and standard output on a
// character device, are unbuffered: each message goes out when it is printed. Standard
// output on anything else is fully buffered in 512-byte blocks, each written when it fills.

#include "internal.h"
#include "os.h"
#include "platform.h"
#include "runtime.h"

#include <stddef.h>

namespace runtime {
namespace {

constexpr size_t block_size = 512;

struct OutputStream {
  os::Handle handle;
  bool settled;  // whether `buffered` has been decided yet
  bool buffered;
  char *bytes;  // unbuffered output collects one message here
  size_t capacity;
  size_t used;
};

char output_bytes[2048];  // room for the dots of a whole read block
char error_bytes[256];
OutputStream standard_output{os::standard_output, false, false, output_bytes,
                             sizeof output_bytes, 0};
OutputStream standard_error{os::standard_error, true, false, error_bytes, sizeof error_bytes, 0};

void settle(OutputStream &stream) {
  if (stream.settled) return;
  stream.buffered = !os::is_character_device(stream.handle);
  stream.settled = true;
}

// Console writes that fail are ignored: there is nowhere left to report them.
void write_out(OutputStream &stream) {
  if (stream.used > 0) os::write(stream.handle, stream.bytes, stream.used);
  stream.used = 0;
}

void put_byte(OutputStream &stream, char byte) {
  stream.bytes[stream.used++] = byte;
  const size_t limit = stream.buffered ? block_size : stream.capacity;
  if (stream.used == limit) write_out(stream);
}

void put_text(OutputStream &stream, const char *text) {
  for (; *text != '\0'; ++text) {
    if (*text == '\n') {
      for (const char *end = platform::newline; *end != '\0'; ++end) put_byte(stream, *end);
    } else {
      put_byte(stream, *text);
    }
  }
}

void end_message(OutputStream &stream) {
  if (!stream.buffered) write_out(stream);
}

}  // namespace

void print(const char *message) {
  settle(standard_output);
  put_text(standard_output, message);
  end_message(standard_output);
}

void print_repeated(const char *message, uint32_t times) {
  if (times == 0) return;
  settle(standard_output);
  for (uint32_t i = 0; i < times; ++i) put_text(standard_output, message);
  end_message(standard_output);
}

void report_error(const char *text) {
  const char *reason = os::last_error_message();  // before a write can note an error of its own
  put_text(standard_error, text);
  put_text(standard_error, ": ");
  put_text(standard_error, reason);
  put_text(standard_error, "\n");
  end_message(standard_error);
}

void exit(int status) {
  write_out(standard_output);
  close_text_files();
  os::exit(status);
}

}  // namespace runtime
