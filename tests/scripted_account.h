// A scripted account of a file: what the views' choice between views and reads is made of,
// given by the test in place of the kernel's, over a real file in whatever state the kernel
// holds it. Per 2 MiB: the page faults a view's take of its bytes costs, and whether the page
// cache holds it; and where the file's holes lie. The views ask it through the calls they ask
// the kernel (getrusage, cachestat through syscall, mincore, lseek's SEEK_HOLE and SEEK_DATA),
// which counted_calls.cpp sends here first: while an account is open, those of its file are
// answered from the script, and every other call goes on to the kernel.
#pragma once

#include "library_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct Script {
  // A letter each 2 MiB, from the file's start, each after the times it comes where more than
  // once ("8s120L"), and all repeated to the file's end: the pages the page cache holds it in,
  // each of which a take faults once. L: one of 2 MiB; m: pages of 1 MiB; h: of 512 KiB; s:
  // small pages, which fault-around maps 64 KiB at a time.
  std::string pages = "L";
  // Likewise, whether the page cache holds that 2 MiB: + it does, - it does not.
  std::string held = "+";
  // How cachestat answers: as `held` says; not at all (a kernel before 6.5); or none held,
  // whatever is (overlayfs, which asks its own file).
  enum class Cache { tells, unknown, says_none } cache = Cache::tells;
  // The holes, in bytes, in order; the rest is data.
  std::vector<Extent> holes;
};

// An account of the file at `path` by `script`, open while this lives, and its page faults:
// the count getrusage gives while it is open, which only its takes and `fault_elsewhere`
// advance.
class ScriptedAccount {
public:
  ScriptedAccount(const std::string &path, const Script &script);
  ~ScriptedAccount();
  ScriptedAccount(const ScriptedAccount &) = delete;
  ScriptedAccount &operator=(const ScriptedAccount &) = delete;

  // A take of the file's `size` bytes from `at`: a fault for each page they lie in.
  void take(std::size_t at, std::size_t size);
  // Faults of other memory, as the program's own first touches of its buffers.
  void fault_elsewhere(long faults);
};

// The wraps' questions. Each answers, where an account is open for the file asked of, with
// what a call would return, and says whether it did.
namespace scripted {
bool page_faults(long &faults);
// cachestat of `length` bytes (0: to the end) from `offset`: the pages held, the first field.
bool cachestat(int fd, std::uint64_t offset, std::uint64_t length, std::uint64_t &pages,
               long &result);
bool lseek(int fd, off_t at, int whence, off_t &result);
bool mincore(const void *address, std::size_t length, unsigned char *held, int &result);
}  // namespace scripted
