// Views of a regular file, mapped read-only a window at a time, each unmapped as the next is
// lent. They run up to the size the file had when it opened; reads go on from there, so a
// file that grows is read to its end as ever.
//
// A file cut short under a view turns the next touch of a vanished page into SIGBUS. Bytes
// are taken from a view only inside take_from_view, which sets a return point first; the
// handler jumps back there when the fault lies in the view, and does nothing else. The work
// it leaves only reads memory, so nothing is left half done, and reads go on from the first
// byte not yet accounted for: they meet the new end, as they would have without the view. A
// cut that leaves the view's pages in place is found by the file's size after the work.

#include "views.h"

#include "../os.h"

#include <setjmp.h>
#include <signal.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes in a view. On 1 GiB from the page cache, 4 MiB views scan faster than 2 MiB ones
// (fewer maps and unmaps) and no slower than 6 MiB ones, and keep the program's peak resident
// memory near 5 MiB, the view included.
constexpr size_t window_size = 4 << 20;

// Smaller files are read: from 64 KiB up a view is clearly faster than a read into the
// buffer, whose pages the read must first fault in; below, the two cannot be told apart.
constexpr off_t smallest_lent = 64 << 10;

struct Lending {
  int fd = -1;     // the file whose views are lent, or -1
  off_t size = 0;  // its size at open, where the views end
  off_t next = 0;  // where the next view starts
  const uint8_t *view = nullptr;
  size_t view_size = 0;
  off_t view_start = 0;
};

Lending lending;

sigjmp_buf fault_return;
volatile sig_atomic_t taking = 0;  // bytes of the view are being taken

void on_bus_error(int signal, siginfo_t *info, void *) {
  const uint8_t *at = static_cast<const uint8_t *>(info->si_addr);
  if (taking != 0 && info->si_code == BUS_ADRERR && at >= lending.view &&
      at < lending.view + lending.view_size)
    siglongjmp(fault_return, 1);
  // Not a view's fault: let it end the process, as it would have without the handler.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

bool guard_installed() {
  static bool installed = false;
  if (!installed) {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    // Not deferred: a jump out of the handler leaves SIGBUS unblocked for the next fault,
    // without the cost of saving the signal mask at every return point.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    installed = sigaction(SIGBUS, &action, nullptr) == 0;
  }
  return installed;
}

void release_view() {
  if (lending.view != nullptr) munmap(const_cast<uint8_t *>(lending.view), lending.view_size);
  lending.view = nullptr;
  lending.view_size = 0;
}

// Ends the lending; reads go on from `resume`.
void stop_lending(off_t resume) {
  release_view();
  lseek(lending.fd, resume, SEEK_SET);
  lending.fd = -1;
}

}  // namespace

namespace views {

void offer(int fd, const struct stat &status) {
  if (lending.fd >= 0 || !S_ISREG(status.st_mode) || status.st_size < smallest_lent) return;
  lending = Lending{};
  lending.fd = fd;
  lending.size = status.st_size;
}

void withdraw(int fd) {
  if (fd != lending.fd) return;
  release_view();
  lending.fd = -1;
}

}  // namespace views

namespace os {

View next_view(Handle handle) {
  if (handle != lending.fd) return View{nullptr, 0};
  release_view();
  if (lending.next >= lending.size || !guard_installed()) {
    stop_lending(lending.next);
    return View{nullptr, 0};
  }
  const off_t left = lending.size - lending.next;
  const size_t size =
      left < static_cast<off_t>(window_size) ? static_cast<size_t>(left) : window_size;
  void *map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, handle, lending.next);
  if (map == MAP_FAILED) {
    stop_lending(lending.next);
    return View{nullptr, 0};
  }
  // Pages of 2 MiB where the kernel has them: a fault maps 2 MiB at once, and from the disk
  // it reads ahead in 2 MiB folios, which the next run then maps whole. A sequential hint
  // instead was slower from the page cache, and from the disk left small folios behind.
  madvise(map, size, MADV_HUGEPAGE);
  lending.view = static_cast<const uint8_t *>(map);
  lending.view_size = size;
  lending.view_start = lending.next;
  lending.next += static_cast<off_t>(size);
  return View{lending.view, size};
}

bool take_from_view(Handle handle, size_t taken, void (*work)(void *), void *context) {
  if (handle != lending.fd || lending.view == nullptr) {
    work(context);
    return true;
  }
  if (sigsetjmp(fault_return, 0) == 0) {
    taking = 1;
    work(context);
    taking = 0;
    // A file cut short inside the view's last page does not fault: the page stays, its bytes
    // past the new end read as zeros. What was taken then does not count either.
    struct stat status;
    if (fstat(handle, &status) != 0 ||
        status.st_size >= lending.view_start + static_cast<off_t>(lending.view_size))
      return true;
  }
  taking = 0;
  stop_lending(lending.view_start + static_cast<off_t>(taken));
  return false;
}

}  // namespace os
