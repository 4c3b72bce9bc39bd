// The text-mode library stream: characters handed out under the DOS text rules, from views
// of the file that the OS lends in place, or else from block reads into a buffer of its own.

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
  bool ended;            // every further read reports the end
  bool failed;           // a read of the source failed
  bool lent;             // `bytes` is a view of the file, not `buffer`
  const uint8_t *bytes;  // what is being handed out
  size_t next;           // first byte of `bytes` not yet handed out
  size_t filled;
  alignas(64) uint8_t buffer[platform::read_block_size];
};

namespace {

// The program opens one stream; all storage is static.
TextFile the_file;

// Refills an exhausted stream with the file's next view, or else one read of the source.
// False when nothing came, which ends the stream.
bool refill(TextFile &file) {
  file.next = 0;
  if constexpr (platform::lends_views) {
    const os::View view = os::next_view(file.handle);
    file.lent = view.size > 0;
    if (file.lent) {
      file.bytes = view.bytes;
      file.filled = view.size;
      return true;
    }
  }
  file.bytes = file.buffer;
  file.filled = 0;
  const ptrdiff_t got = os::read(file.handle, file.buffer, sizeof file.buffer);
  if (got <= 0) {
    file.ended = true;
    file.failed = got < 0;
    return false;
  }
  file.filled = static_cast<size_t>(got);
  return true;
}

// Runs `take` on the bytes at hand, under the OS's guard when they are a view. When the file
// was cut short under the view, whatever `take` found is void: the stream is left empty and
// not ended, the bytes not yet taken to come from reads, which meet the new end as they would
// have without the view; false then, and `take` is to be tried again.
template <typename Take> bool take_at_hand(TextFile &file, Take take) {
  if constexpr (platform::lends_views) {
    if (file.lent) {
      const auto work = [](void *context) { (*static_cast<Take *>(context))(); };
      if (os::take_from_view(file.handle, file.next, work, &take)) return true;
      file.lent = false;
      file.ended = false;
      file.next = file.filled = 0;
      return false;
    }
  }
  take();
  return true;
}

// Hands out the next character at hand, if one is there before the end.
bool take_char(TextFile &file, signed char *into) {
  while (file.next < file.filled) {
    const uint8_t byte = file.bytes[file.next];
    if (byte == end_of_text) {
      file.ended = true;
      ++file.next;
      return false;
    }
    ++file.next;
    if (byte != carriage_return) {
      *into = static_cast<signed char>(byte);
      return true;
    }
  }
  return false;
}

// Hands out every character at hand, the last of them into `last`.
Scan take_all(TextFile &file, signed char *last) {
  const uint8_t *bytes = file.bytes + file.next;
  const Tally tally =
      scan_text(bytes, file.filled - file.next, file.lent ? Source::view : Source::buffer);
  if (tally.characters > 0) {
    size_t at = tally.consumed - (tally.ends_input ? 1 : 0);
    do --at;
    while (bytes[at] == carriage_return);
    *last = static_cast<signed char>(bytes[at]);
  }
  file.next += tally.consumed;
  if (tally.ends_input) file.ended = true;
  return Scan{static_cast<uint32_t>(tally.characters), tally.ends_input};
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
  the_file.lent = false;
  the_file.bytes = the_file.buffer;
  the_file.next = the_file.filled = 0;
  return &the_file;
}

int16_t scan_char(TextFile *file, signed char *into) {
  while (!file->ended) {
    if (file->next == file->filled) {
      refill(*file);
      continue;
    }
    bool found = false;
    if (take_at_hand(*file, [&] { found = take_char(*file, into); }) && found) return 1;
  }
  return end_of_input;
}

Scan scan_available(TextFile *file, signed char *last) {
  Scan scan{0, true};
  do {
    if (file->ended || (file->next == file->filled && !refill(*file))) return Scan{0, true};
  } while (!take_at_hand(*file, [&] { scan = take_all(*file, last); }));
  return scan;
}

bool read_failed(const TextFile *file) { return file->failed; }

void close(TextFile *file) {
  if (!file->open) return;
  os::close(file->handle);
  file->open = false;
}

void close_text_files() { close(&the_file); }

}  // namespace runtime
