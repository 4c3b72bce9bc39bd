// The OS primitives on Linux and other POSIX systems.

#include "../os.h"
#include "views.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

Handle open_for_reading(const char *name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  // DOS opens no directory; neither do we, though POSIX would.
  struct stat status;
  const bool known = fstat(fd, &status) == 0;
  if (known && S_ISDIR(status.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  // The library is read once, front to back: let the kernel read ahead further.
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (known) views::offer(fd, status);
  return fd;
}

ptrdiff_t read(Handle handle, void *into, size_t size) {
  if (const int error = views::position_lost(handle)) {
    errno = error;
    return -1;
  }
  ptrdiff_t got;
  do got = ::read(handle, into, size);
  while (got < 0 && errno == EINTR);
  views::note_read(handle, got);
  return got;
}

ptrdiff_t write(Handle handle, const void *from, size_t size) {
  const char *bytes = static_cast<const char *>(from);
  size_t done = 0;
  while (done < size) {
    const ssize_t wrote = ::write(handle, bytes + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote == 0) errno = ENOSPC;  // no room for a byte more, as when the disk is full
    if (wrote <= 0) return -1;
    done += static_cast<size_t>(wrote);
  }
  return static_cast<ptrdiff_t>(done);
}

void close(Handle handle) {
  views::withdraw(handle);
  ::close(handle);
}

bool is_character_device(Handle handle) {
  struct stat status;
  return fstat(handle, &status) == 0 && S_ISCHR(status.st_mode);
}

Error last_error() { return static_cast<Error>(errno); }

const char *error_message(Error error) { return strerror(static_cast<int>(error)); }

void exit(int status) { _exit(status); }

}  // namespace os
