// The text-mode library stream: block reads from the source, characters handed out under
// the DOS text rules.

#include "internal.h"
#include "os.h"
#include "platform.h"
#include "runtime.h"
#include "text_scan.h"

#include <stddef.h>
#include <stdint.h>

namespace runtime {

struct TextFile {
  os::Handle handle;
  bool open;
  bool ended;   // every further read reports the end
  bool failed;  // a read of the source failed
  size_t next;  // first byte of `buffer` not yet handed out
  size_t filled;
  alignas(64) uint8_t buffer[platform::read_block_size];
};

namespace {

// The program opens one stream; all storage is static.
TextFile the_file;

// Refills an exhausted buffer with one read of the source. False when nothing came, which
// ends the stream.
bool refill(TextFile &file) {
  const ptrdiff_t got = os::read(file.handle, file.buffer, sizeof file.buffer);
  if (got <= 0) {
    file.ended = true;
    file.failed = got < 0;
    return false;
  }
  file.next = 0;
  file.filled = static_cast<size_t>(got);
  return true;
}

}  // namespace

TextFile *open_text(const char *name) {
  if (the_file.open) return nullptr;
  const os::Handle handle = os::open_for_reading(name);
  if (handle < 0) return nullptr;
  the_file.handle = handle;
  the_file.open = true;
  the_file.ended = false;
  the_file.failed = false;
  the_file.next = the_file.filled = 0;
  return &the_file;
}

int16_t scan_char(TextFile *file, signed char *into) {
  while (!file->ended) {
    if (file->next == file->filled) {
      refill(*file);
      continue;
    }
    const uint8_t byte = file->buffer[file->next++];
    if (byte == end_of_text) {
      file->ended = true;
    } else if (byte != carriage_return) {
      *into = static_cast<signed char>(byte);
      return 1;
    }
  }
  return end_of_input;
}

Scan scan_available(TextFile *file, signed char *last) {
  if (file->ended || (file->next == file->filled && !refill(*file))) return Scan{0, true};

  const uint8_t *bytes = file->buffer + file->next;
  const Tally tally = scan_text(bytes, file->filled - file->next);
  file->next += tally.consumed;
  if (tally.ends_input) file->ended = true;

  if (tally.characters > 0) {
    size_t at = tally.consumed - (tally.ends_input ? 1 : 0);
    do --at;
    while (bytes[at] == carriage_return);
    *last = static_cast<signed char>(bytes[at]);
  }
  return Scan{static_cast<uint32_t>(tally.characters), tally.ends_input};
}

bool read_failed(const TextFile *file) { return file->failed; }

void close(TextFile *file) {
  if (!file->open) return;
  os::close(file->handle);
  file->open = false;
}

void close_text_files() { close(&the_file); }

}  // namespace runtime
