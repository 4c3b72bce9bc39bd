// A file cut short under a view turns the next touch of a vanished page into SIGBUS. The
// handler jumps back to the return point that `guard::run` set, when the fault lies in the
// bytes it guards, and does nothing else. The work it leaves only reads memory, so nothing is
// left half done. How the stream reads on: doc/design.md, "The OS seam and its back ends".

#include "guard.h"

#include <setjmp.h>
#include <signal.h>

namespace {

sigjmp_buf fault_return;
volatile sig_atomic_t guarding = 0;  // `work` is running over the guarded bytes
const uint8_t *guarded = nullptr;
size_t guarded_size = 0;

void on_bus_error(int signal, siginfo_t *info, void *) {
  const uint8_t *at = static_cast<const uint8_t *>(info->si_addr);
  if (guarding != 0 && info->si_code == BUS_ADRERR && at >= guarded && at < guarded + guarded_size)
    siglongjmp(fault_return, 1);
  // Not a view's fault: let it end the process, as it would have without the handler.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

}  // namespace

namespace guard {

bool ready() {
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

bool run(const uint8_t *bytes, size_t size, void (*work)(void *), void *context) {
  guarded = bytes;
  guarded_size = size;
  if (sigsetjmp(fault_return, 0) != 0) {
    guarding = 0;
    return false;
  }
  guarding = 1;
  work(context);
  guarding = 0;
  return true;
}

}  // namespace guard
