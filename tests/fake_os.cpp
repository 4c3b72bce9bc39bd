#include "fake_os.h"

#include <algorithm>
#include <cstring>

namespace fake_os {

Script script;
Record record;

std::string written_to(os::Handle handle) {
  std::string all;
  for (const auto &[to, bytes] : record.writes)
    if (to == handle) all += bytes;
  return all;
}

namespace {
constexpr os::Handle library_handle = 5;
std::size_t position = 0;
std::size_t turn = 0;
const char *latest_error = error_message;
}  // namespace

}  // namespace fake_os

namespace os {

using namespace fake_os;

Handle open_for_reading(const char *) {
  if (!script.library_exists) return -1;
  position = 0;
  turn = 0;
  return library_handle;
}

ptrdiff_t read(Handle, void *into, size_t size) {
  const std::size_t left = script.library.size() - position;
  if (left == 0 && script.read_fails_at_end) {
    latest_error = error_message;
    return -1;
  }
  std::size_t take = std::min(size, left);
  if (!script.chunks.empty()) take = std::min(take, script.chunks[turn++ % script.chunks.size()]);
  std::memcpy(into, script.library.data() + position, take);
  position += take;
  return static_cast<ptrdiff_t>(take);
}

ptrdiff_t write(Handle handle, const void *from, size_t size) {
  if (handle == standard_output && script.stdout_write_fails) {
    latest_error = write_error_message;
    return -1;
  }
  record.writes.emplace_back(handle, std::string(static_cast<const char *>(from), size));
  return static_cast<ptrdiff_t>(size);
}

void close(Handle) { ++record.closes; }

bool is_character_device(Handle handle) {
  return handle != standard_output || script.stdout_is_device;
}

const char *last_error_message() { return latest_error; }

void exit(int status) { throw Exited{status}; }

}  // namespace os
