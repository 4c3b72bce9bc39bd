// The OS primitives on MS-DOS, through int 21h, for a real-mode .COM program.

#include "../os.h"
#include "int21.h"

#include <stddef.h>
#include <stdint.h>

namespace {

// The DOS error code of the latest failed call.
uint16_t latest_error;

// DOS's code for a disk that is full, which a write tells only by writing fewer bytes than
// asked.
constexpr uint16_t disk_full = 39;

dos::Reply dos_call(uint16_t ax, uint16_t bx, uint16_t cx, const void *dx) {
  const dos::Reply reply = dos::call(ax, bx, cx, dx);
  if (reply.failed) latest_error = reply.ax;
  return reply;
}

}  // namespace

namespace os {

Handle open_for_reading(const char *name) {
  const dos::Reply reply = dos_call(0x3D00, 0, 0, name);
  return reply.failed ? -1 : reply.ax;
}

ptrdiff_t read(Handle handle, void *into, size_t size) {
  const uint16_t count = size > 0xFFF0 ? 0xFFF0 : static_cast<uint16_t>(size);
  const dos::Reply reply = dos_call(0x3F00, static_cast<uint16_t>(handle), count, into);
  return reply.failed ? -1 : reply.ax;
}

ptrdiff_t write(Handle handle, const void *from, size_t size) {
  // A write of no bytes would cut a file short: never ask for one.
  const uint8_t *bytes = static_cast<const uint8_t *>(from);
  size_t done = 0;
  while (done < size) {
    const size_t left = size - done;
    const uint16_t count = left > 0xFFF0 ? 0xFFF0 : static_cast<uint16_t>(left);
    const dos::Reply reply = dos_call(0x4000, static_cast<uint16_t>(handle), count, bytes + done);
    if (reply.failed) return -1;
    if (reply.ax < count) {
      latest_error = disk_full;
      return -1;
    }
    done += reply.ax;
  }
  return static_cast<ptrdiff_t>(done);
}

void close(Handle handle) { dos_call(0x3E00, static_cast<uint16_t>(handle), 0, nullptr); }

bool is_character_device(Handle handle) {
  const dos::Reply reply = dos_call(0x4400, static_cast<uint16_t>(handle), 0, nullptr);
  return !reply.failed && (reply.dx & 0x80) != 0;
}

Error last_error() { return latest_error; }

const char *error_message(Error error) {
  switch (error) {
  case 2:
  case 3:
    return "No such file or directory";
  case 4:
    return "Too many open files";
  case 5:
    return "Permission denied";
  case 6:
    return "Bad file descriptor";
  case 8:
    return "Not enough memory";
  case disk_full:
    return "No space left on device";
  default:
    return "Unknown error";
  }
}

void exit(int status) {
  dos_call(static_cast<uint16_t>(0x4C00 | (status & 0xFF)), 0, 0, nullptr);
  __builtin_unreachable();
}

}  // namespace os
