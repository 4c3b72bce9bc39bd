// Console output: standard output and standard error as DOS text streams.
//
// A newline goes out as the platform's own. Standard error, and standard output on a
// character device, are unbuffered: each message goes out when it is printed. Standard
// output on anything else is fully buffered in 512-byte blocks, the last one written at exit.
// Full blocks go out together: when the buffer fills, and before anything is written to
// standard error, so that the bytes and their order are those of writing each block as it
// fills, in far fewer writes.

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
  size_t capacity;  // a multiple of block_size
  size_t used;
};

// On a device, the dots of a whole read block (one for every 101 characters, and one carried
// over) go out in one write.
static_assert(platform::output_buffer_size % block_size == 0 &&
                  platform::output_buffer_size >= platform::read_block_size / 101 + 1,
              "the output buffer holds whole blocks, and the dots of a read block");
char output_bytes[platform::output_buffer_size];
char error_bytes[block_size];
OutputStream standard_output{os::standard_output, false, false, output_bytes,
                             sizeof output_bytes, 0};
OutputStream standard_error{os::standard_error, true, false, error_bytes, sizeof error_bytes, 0};

void settle(OutputStream &stream) {
  if (stream.settled) return;
  stream.buffered = !os::is_character_device(stream.handle);
  stream.settled = true;
}

// Writes out the first `size` bytes and keeps the rest. Console writes that fail are
// ignored: there is nowhere left to report them.
void write_out(OutputStream &stream, size_t size) {
  if (size == 0) return;
  os::write(stream.handle, stream.bytes, size);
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

void report_error(const char *text) {
  const char *reason = os::last_error_message();  // before a write can note an error of its own
  write_full_blocks(standard_output);
  put_text(standard_error, text);
  put_text(standard_error, ": ");
  put_text(standard_error, reason);
  put_text(standard_error, "\n");
  end_message(standard_error);
}

void exit(int status) {
  write_out(standard_output, standard_output.used);
  close_text_files();
  os::exit(status);
}

}  // namespace runtime
