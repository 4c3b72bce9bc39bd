// The guard over the bytes taken from a view, against a file cut short under it.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace guard {

// Sets the guard up, once; false where it cannot be, and then no view may be lent.
bool ready();

// Runs `work(context)`, which reads of the `size` bytes from `bytes`, and returns true. Where
// a page of them has vanished, the touch of it stops `work` where it was, and false returns.
bool run(const uint8_t *bytes, size_t size, void (*work)(void *), void *context);

}  // namespace guard
