// A scripted stand-in for the OS back end, so that the runtime can be tested on any bytes,
// any split of them into reads, and any failure.
#pragma once

#include "runtime/os.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace fake_os {

struct Script {
  bool library_exists = true;
  std::string library;              // what the opened file holds, whatever its name
  std::vector<std::size_t> chunks;  // sizes the reads return in turn, cycled; 0 ends the input
  bool read_fails_at_end = false;   // the read after the last byte fails instead of ending
  bool stdout_is_device = false;
  bool stdout_write_fails = false;  // with write_error_message, not error_message
  bool stderr_write_fails = false;
  // Views lent before reads take over, as long as the library was at open; 0 lends none.
  std::size_t view_size = 0;
  // The take from a view that finds the library cut short to `cut_to` bytes; 0 for none.
  // A take fails when its view reaches past the end.
  std::size_t cut_at_take = 0;
  std::size_t cut_to = 0;
};

// What the runtime did.
struct Record {
  std::vector<std::pair<os::Handle, std::string>> writes;
  int closes = 0;
  int views = 0;               // views lent
  int lost_views = 0;          // takes that failed
  std::size_t resumed_at = 0;  // where reads went on after the last take that failed
};

extern Script script;
extern Record record;

// os::exit throws this, so that a test sees the status and goes on.
struct Exited {
  int status;
};

constexpr const char *error_message = "Scripted failure";
constexpr const char *write_error_message = "Scripted write failure";

// Everything written to `handle`, in order.
std::string written_to(os::Handle handle);

}  // namespace fake_os
