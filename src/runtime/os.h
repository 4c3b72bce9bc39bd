// The handful of operating-system primitives the runtime stands on.
// Each platform implements them in a back end of its own; the build picks one. The views
// (next_view, take_from_view) only a back end whose platform.h sets `lends_views` implements:
// elsewhere the stream never calls them.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace os {

using Handle = int;
constexpr Handle standard_output = 1;
constexpr Handle standard_error = 2;

// Opens an existing file for reading. Returns its handle, or -1 with the error noted.
// A directory does not open.
Handle open_for_reading(const char *name);

// Reads up to `size` bytes. Returns how many, 0 at the end, or -1 with the error noted.
ptrdiff_t read(Handle handle, void *into, size_t size);

// A stretch of an open file's bytes, lent in place of a copy: read-only, and there until the
// next call of next_view or close on its handle.
struct View {
  const uint8_t *bytes;
  size_t size;
};

// Lends the bytes that the next read would bring, as many as a view holds, and moves the
// read position past them. An empty view where no view pays or can be had, and once the
// views have reached the size the file had when it opened: read() goes on from there. Where
// views do not pay for a stretch of the file, it is empty until the reads are past it, and
// views go on from there.
View next_view(Handle handle);

// Calls `work(context)`, which takes bytes of the handle's current view, of which the first
// `taken` are already accounted for. Returns true when it ran through. When the view's bytes
// vanish under it (the file was cut short), `work` is left where it was and false returned:
// the view is gone, no other is lent, and read() goes on from its byte `taken`.
bool take_from_view(Handle handle, size_t taken, void (*work)(void *context), void *context);

// Writes `size` bytes. Returns how many were written, or -1 with the error noted: a write
// that falls short of `size` fails, as with a full disk.
ptrdiff_t write(Handle handle, const void *from, size_t size);

void close(Handle handle);

// True when the handle is a character device: a terminal, the null device, a port.
bool is_character_device(Handle handle);

// An error as the platform numbers it.
using Error = uint32_t;

// The error noted by the latest failed call.
Error last_error();

// The platform's message for `error`.
const char *error_message(Error error);

// Ends the process at once with the low 8 bits of `status`.
[[noreturn]] void exit(int status);

}  // namespace os
