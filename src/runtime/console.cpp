// Console output: standard output and standard error as DOS text streams.
//
// A newline goes out as the platform's own. Standard error, and standard output on a
// character device, are unbuffered: each message goes out when it is printed. Standard
// output on anything else is fully buffered in 512-byte blocks, the last one written at exit.
// Full blocks go out together: when the buffer fills, and before anything is written to
// standard error, so that the bytes and their order are those of writing each block as it
// fills, in far fewer writes.
//
// A write that fails loses its bytes, and the output goes on. The first failure is kept and
// reported at exit.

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
  char *bytes;
  size_t capacity;  // for buffered output, a multiple of block_size
  size_t used;
  bool failed = false;  // whether a write has failed or fallen short
  os::Error error = 0;  // the first failure's
};

// On a device, the dots of a whole read block (one for every 101 characters, and one carried
// over) go out in one write. A back end that lends larger views holds them to the same.
static_assert(platform::output_buffer_size % block_size == 0 &&
                  platform::output_buffer_size >= platform::read_block_size / 101 + 1,
              "the output buffer holds whole blocks, and the dots of a read block");
char output_bytes[platform::output_buffer_size];
// A report is one line, which goes out in one write; DOS has no room to spare.
char error_bytes[256];
OutputStream standard_output{os::standard_output, false, false, output_bytes,
                             sizeof output_bytes, 0};
OutputStream standard_error{os::standard_error, true, false, error_bytes, sizeof error_bytes, 0};

void settle(OutputStream &stream) {
  if (stream.settled) return;
  stream.buffered = !os::is_character_device(stream.handle);
  stream.settled = true;
}

// Writes out the first `size` bytes and keeps the rest.
void write_out(OutputStream &stream, size_t size) {
  if (size == 0) return;
  if (os::write(stream.handle, stream.bytes, size) != static_cast<ptrdiff_t>(size) &&
      !stream.failed) {
    stream.failed = true;
    stream.error = os::last_error();
  }
  for (size_t i = size; i < stream.used; ++i) stream.bytes[i - size] = stream.bytes[i];
  stream.used -= size;
}

// Writes out what a message has left on an unbuffered stream; a buffered one keeps it.
void end_message(OutputStream &stream) {
  if (!stream.buffered) write_out(stream, stream.used);
}

void write_full_blocks(OutputStream &stream) {
  write_out(stream, stream.used / block_size * block_size);
}

void put_byte(OutputStream &stream, char byte) {
  stream.bytes[stream.used++] = byte;
  if (stream.used == stream.capacity) write_out(stream, stream.used);
}

// Puts `count` copies of `byte`, a buffer's room at a time.
void put_copies(OutputStream &stream, char byte, uint32_t count) {
  while (count > 0) {
    const size_t room = stream.capacity - stream.used;
    const size_t run = count < room ? count : room;
    char *to = stream.bytes + stream.used;  // a local, which the stores cannot alias
    for (size_t i = 0; i < run; ++i) to[i] = byte;
    stream.used += run;
    count -= static_cast<uint32_t>(run);
    if (stream.used == stream.capacity) write_out(stream, stream.used);
  }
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

// Writes `text`, ": ", the message for `error` and a newline to standard error, after the full
// blocks of standard output.
void report(const char *text, os::Error error) {
  write_full_blocks(standard_output);
  put_text(standard_error, text);
  put_text(standard_error, ": ");
  put_text(standard_error, os::error_message(error));
  put_text(standard_error, "\n");
  end_message(standard_error);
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
  const bool one_plain_character = message[0] != '\0' && message[0] != '\n' && message[1] == '\0';
  if (one_plain_character) {
    put_copies(standard_output, message[0], times);
  } else {
    for (uint32_t i = 0; i < times; ++i) put_text(standard_output, message);
  }
  end_message(standard_output);
}

// The latest error is taken before a write can note one of its own.
void report_error(const char *text) { report(text, os::last_error()); }

void exit(int status) {
  write_out(standard_output, standard_output.used);
  if (standard_output.failed) {
    report("Output could not be written", standard_output.error);
    status = 1;
  }
  close_text_files();
  os::exit(status);
}

}  // namespace runtime
