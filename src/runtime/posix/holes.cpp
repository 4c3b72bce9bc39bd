// A fault in a hole of a file on tmpfs fills the hole with a page of memory, which stays the
// file's, where a read of it takes none: so holes are read. Where they lie is asked once an
// extent (SEEK_HOLE, SEEK_DATA). Measurements: doc/performance.md, "On other filesystems".

#include "holes.h"

#include "views.h"

#include <unistd.h>

namespace {

constexpr off_t large_page = static_cast<off_t>(views::large_page);

int file = -1;
off_t file_size = 0;
off_t data_to = 0;  // the file holds data, no hole, up to here from where it was last asked

}  // namespace

namespace holes {

// On tmpfs the look for holes walks the file's pages one by one, 16 ms a GiB of small ones.
void begin(int fd, const struct stat &status) {
  file = fd;
  file_size = status.st_size;
  data_to = status.st_blocks * 512 >= status.st_size ? status.st_size : 0;
}

off_t viewable(off_t at, off_t most, off_t &read_to) {
  if (data_to <= at) {
    const off_t hole = lseek(file, at, SEEK_HOLE);
    data_to = hole < 0 ? file_size : hole;  // where holes are not told, none
  }
  const off_t data = data_to - at;
  if (data >= most) return most;
  if (data >= large_page) return data / large_page * large_page;
  const off_t resumes = lseek(file, data_to, SEEK_DATA);
  const off_t boundary = (resumes < 0 ? file_size : resumes) / large_page * large_page;
  read_to = boundary > at ? boundary : at + large_page;
  return 0;
}

}  // namespace holes
