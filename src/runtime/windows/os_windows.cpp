// The OS primitives on Windows, through kernel32 alone, for a console program without a C
// runtime.

#include "../os.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stddef.h>
#include <stdint.h>

namespace {

// Descriptors as a C runtime numbers them: 0 to 2 are the standard streams, and from 3 on the
// files opened here.
constexpr os::Handle first_file = 3;
constexpr os::Handle file_slots = 8;
HANDLE files[file_slots];

// The Windows error code of the latest failed call.
DWORD latest_error;

HANDLE handle_of(os::Handle handle) {
  if (handle == os::standard_output) return GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == os::standard_error) return GetStdHandle(STD_ERROR_HANDLE);
  if (handle < first_file || handle - first_file >= file_slots) return INVALID_HANDLE_VALUE;
  return files[handle - first_file];
}

// The largest transfer asked of one ReadFile or WriteFile.
constexpr size_t largest_transfer = 1u << 30;

DWORD transfer_size(size_t size) {
  return static_cast<DWORD>(size < largest_transfer ? size : largest_transfer);
}

// The system's own message for `code` on one line, without the closing period, or null.
const char *system_message(DWORD code) {
  static char message[256];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, message, sizeof message, nullptr);
  if (length == 0) return nullptr;
  DWORD end = 0;
  while (end < length && message[end] != '\r' && message[end] != '\n') ++end;
  while (end > 0 && (message[end - 1] == ' ' || message[end - 1] == '.')) --end;
  message[end] = '\0';
  return end > 0 ? message : nullptr;
}

}  // namespace

namespace os {

Handle open_for_reading(const char *name) {
  Handle slot = 0;
  while (slot < file_slots && files[slot] != nullptr) ++slot;
  if (slot == file_slots) {
    latest_error = ERROR_TOO_MANY_OPEN_FILES;
    return -1;
  }
  // Another program may have the library open, for writing too, as DOS's sharing allows.
  const HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    latest_error = GetLastError();
    return -1;
  }
  files[slot] = file;
  return first_file + slot;
}

ptrdiff_t read(Handle handle, void *into, size_t size) {
  DWORD got = 0;
  if (ReadFile(handle_of(handle), into, transfer_size(size), &got, nullptr)) return got;
  latest_error = GetLastError();
  // A pipe whose writer has gone has ended, as the C runtime takes it.
  return latest_error == ERROR_BROKEN_PIPE ? 0 : -1;
}

ptrdiff_t write(Handle handle, const void *from, size_t size) {
  const HANDLE target = handle_of(handle);
  const uint8_t *bytes = static_cast<const uint8_t *>(from);
  size_t done = 0;
  while (done < size) {
    DWORD wrote = 0;
    if (!WriteFile(target, bytes + done, transfer_size(size - done), &wrote, nullptr)) {
      latest_error = GetLastError();
      return -1;
    }
    if (wrote == 0) {  // no room for a byte more
      latest_error = ERROR_DISK_FULL;
      return -1;
    }
    done += wrote;
  }
  return static_cast<ptrdiff_t>(done);
}

void close(Handle handle) {
  const HANDLE file = handle_of(handle);
  if (handle < first_file || file == nullptr || file == INVALID_HANDLE_VALUE) return;
  CloseHandle(file);
  files[handle - first_file] = nullptr;
}

bool is_character_device(Handle handle) { return GetFileType(handle_of(handle)) == FILE_TYPE_CHAR; }

Error last_error() { return latest_error; }

const char *error_message(Error error) {
  switch (error) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
    return "No such file or directory";
  case ERROR_TOO_MANY_OPEN_FILES:
    return "Too many open files";
  case ERROR_ACCESS_DENIED:
  case ERROR_SHARING_VIOLATION:
    return "Permission denied";
  case ERROR_NOT_ENOUGH_MEMORY:
  case ERROR_OUTOFMEMORY:
    return "Not enough memory";
  case ERROR_INVALID_HANDLE:
    return "Bad file descriptor";
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL:
    return "No space left on device";
  }
  const char *message = system_message(error);
  return message != nullptr ? message : "Unknown error";
}

void exit(int status) { ExitProcess(static_cast<UINT>(status & 0xFF)); }

}  // namespace os

// GCC's main calls this first, for a C runtime to run static constructors: there are none.
extern "C" void __main() {}
