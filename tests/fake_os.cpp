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
// The codes of the scripted failures.
constexpr os::Error failure = 1, write_failure = 2;
os::Error latest_error = 0;

// The views: of the library as it was at open, up to its size then.
std::string at_open;
bool lending = false;
std::size_t view_start = 0;
std::size_t view_length = 0;
std::size_t takes = 0;
}  // namespace

}  // namespace fake_os

namespace os {

using namespace fake_os;

Handle open_for_reading(const char *) {
  if (!script.library_exists) {
    latest_error = failure;
    return -1;
  }
  position = 0;
  turn = 0;
  at_open = script.library;
  lending = script.view_size > 0;
  view_start = view_length = 0;
  takes = 0;
  return library_handle;
}

ptrdiff_t read(Handle, void *into, size_t size) {
  const std::size_t left = script.library.size() - std::min(position, script.library.size());
  if (left == 0 && script.read_fails_at_end) {
    latest_error = failure;
    return -1;
  }
  std::size_t take = std::min(size, left);
  if (!script.chunks.empty()) take = std::min(take, script.chunks[turn++ % script.chunks.size()]);
  std::memcpy(into, script.library.data() + position, take);
  position += take;
  return static_cast<ptrdiff_t>(take);
}

View next_view(Handle) {
  if (!lending) return View{nullptr, 0};
  position = view_start + view_length;  // reads go on past the last view
  if (position >= at_open.size()) {
    lending = false;
    return View{nullptr, 0};
  }
  view_start = position;
  view_length = std::min(script.view_size, at_open.size() - position);
  ++record.views;
  return View{reinterpret_cast<const uint8_t *>(at_open.data()) + view_start, view_length};
}

bool take_from_view(Handle, size_t taken, void (*work)(void *), void *context) {
  if (++takes == script.cut_at_take) script.library.resize(script.cut_to);
  work(context);
  // A view that now reaches past the end voids the take, after its work has run on the bytes
  // the file no longer holds, as when the cut goes unnoticed until the work is done.
  if (view_start + view_length > script.library.size()) {
    ++record.lost_views;
    lending = false;
    position = view_start + taken;
    record.resumed_at = position;
    view_length = 0;
    return false;
  }
  return true;
}

ptrdiff_t write(Handle handle, const void *from, size_t size) {
  if ((handle == standard_output && script.stdout_write_fails) ||
      (handle == standard_error && script.stderr_write_fails)) {
    latest_error = write_failure;
    return -1;
  }
  record.writes.emplace_back(handle, std::string(static_cast<const char *>(from), size));
  return static_cast<ptrdiff_t>(size);
}

void close(Handle) { ++record.closes; }

bool is_character_device(Handle handle) {
  return handle != standard_output || script.stdout_is_device;
}

Error last_error() { return latest_error; }

const char *error_message(Error error) {
  return error == write_failure ? fake_os::write_error_message : fake_os::error_message;
}

void exit(int status) { throw Exited{status}; }

}  // namespace os
